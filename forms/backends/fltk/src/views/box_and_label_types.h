// The box and label types the views share, registered with FLTK once.
#pragma once

#include <FL/Enumerations.H>

class Fl_Scrollbar;

namespace forms::fltk {

// The runtime's default control colours: one grey family for the faces and for every border
// the views draw (frames, client edges, scroll bars), so that no two controls show different
// greys.
namespace palette {
inline const Fl_Color face = fl_rgb_color(192, 192, 192);
inline const Fl_Color highlight = fl_rgb_color(255, 255, 255);
inline const Fl_Color light = fl_rgb_color(223, 223, 223);  // a scroll bar's track
inline const Fl_Color shadow = fl_rgb_color(128, 128, 128);
inline const Fl_Color dark_shadow = fl_rgb_color(64, 64, 64);
}  // namespace palette

// The box type of sunken client edges, two pixels on each side.
Fl_Boxtype sunken_box();
// A raised face, two pixels on each side (a scroll bar's arrows and thumb); fl_down() of it is
// the same face pressed.
Fl_Boxtype raised_box();
// Gives a scroll bar the palette's track, face and edges.
void style_scroll_bar(Fl_Scrollbar& bar);
// The label type of captions: their text as it is, with & marking the access key.
Fl_Labeltype text_label();

}  // namespace forms::fltk
