// The box and label types the views share, registered with FLTK once.
#pragma once

#include <FL/Enumerations.H>

class Fl_Scrollbar;

namespace forms::fltk {

// The one grey family of the runtime's default control colours: a face of the controls' default
// BackColor, lit from the top left. Every border, frame and scroll bar is drawn in these.
namespace palette {
inline constexpr Fl_Color face = 0xC0C0C000;
inline constexpr Fl_Color highlight = 0xFFFFFF00;
inline constexpr Fl_Color light = 0xDFDFDF00;  // a scroll bar's track
inline constexpr Fl_Color shadow = 0x80808000;
inline constexpr Fl_Color dark_shadow = 0x40404000;
}  // namespace palette

// The box type of sunken client edges, two pixels on each side.
Fl_Boxtype sunken_box();
// A raised face, two pixels on each side (a scroll bar's arrows and thumb); fl_down() of it is
// the same face pressed.
Fl_Boxtype raised_box();
// A frame's etched line: a shadow line with a highlight line inside and beside it.
void draw_etched_frame(int x, int y, int w, int h);
// Gives a scroll bar the palette's track, face and edges.
void style_scroll_bar(Fl_Scrollbar& bar);
// The label type of captions: their text as it is, with & marking the access key.
Fl_Labeltype text_label();

}  // namespace forms::fltk
