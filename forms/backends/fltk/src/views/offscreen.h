// Pixmaps on the X server for pictures that are drawn once and copied at every repaint.
#pragma once

#include <FL/Fl.H>
#include <FL/x.H>

// Outside our namespace: FLTK's offscreen macros name X's Window, which ours would hide.
namespace x11 {

// A pixmap on the X server holding w x h RGB pixels.
Fl_Offscreen offscreen_of(const unsigned char* rgb, int w, int h);

// Copies a pixmap to where FLTK draws, within its clip. Nothing can be hidden in a pixmap, so
// the X server need not answer the copy with an event saying that no exposure came of it.
void copy_offscreen(int x, int y, int w, int h, Fl_Offscreen pixmap, int from_x = 0,
                    int from_y = 0);

// Copies the rectangle of a window's whole back buffer to the same place in the window FLTK
// draws in, unclipped, through a graphics context of its own: one request, where FLTK's
// context would need its exposure setting changed and changed back around it.
void copy_back_buffer(int x, int y, int w, int h, Fl_Offscreen back_buffer);

}  // namespace x11
