// The box and label types the views share, registered with FLTK once.
#pragma once

#include <FL/Enumerations.H>

namespace forms::fltk {

// The runtime's default control colours: one grey family for the faces and for every border
// the views draw (frames, client edges), so that no two controls show different greys.
namespace palette {
inline const Fl_Color face = fl_rgb_color(192, 192, 192);
inline const Fl_Color highlight = fl_rgb_color(255, 255, 255);
inline const Fl_Color shadow = fl_rgb_color(128, 128, 128);
inline const Fl_Color dark_shadow = fl_rgb_color(64, 64, 64);
}  // namespace palette

// The box type of sunken client edges, two pixels on each side.
Fl_Boxtype sunken_box();
// The label type of captions: their text as it is, with & marking the access key.
Fl_Labeltype text_label();

}  // namespace forms::fltk
