// The box and label types the views share, registered with FLTK once.
#pragma once

#include <FL/Enumerations.H>

namespace forms::fltk {

// The box type of sunken client edges, two pixels on each side.
Fl_Boxtype sunken_box();
// The label type of captions: their text as it is, with & marking the access key.
Fl_Labeltype text_label();

}  // namespace forms::fltk
