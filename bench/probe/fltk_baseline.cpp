// FLTK on its own, for comparison with Sample's start-up: a window of the same size and colour,
// in the same scheme, showing text in the same three faces (finding and opening a face is most
// of what a first paint costs besides connecting to the display).
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>

int main() {
    Fl::scheme("gtk+");
    Fl::set_font(FL_FREE_FONT, " DejaVu Sans");
    Fl::set_font(FL_FREE_FONT + 1, "BDejaVu Sans");
    Fl::set_font(FL_FREE_FONT + 2, "BLiberation Sans");
    Fl_Double_Window window(210, 183, 386, 340, "FLTK alone");
    window.color(fl_rgb_color(0, 0, 255));
    Fl_Box frame(8, 8, 89, 169, "Toys");
    frame.box(FL_ENGRAVED_BOX);
    frame.align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
    frame.labelfont(FL_FREE_FONT + 1);
    frame.labelsize(13);
    Fl_Button start(328, 304, 49, 33, "Start");
    start.labelfont(FL_FREE_FONT);
    start.labelsize(13);
    Fl_Button beep(232, 272, 65, 33, "Beep!");
    beep.labelfont(FL_FREE_FONT + 2);
    beep.labelsize(16);
    window.end();
    window.show();
    return Fl::run();
}
