// Sample's window written directly on FLTK, for comparison with Sample's start-up: the same 27
// controls in the same places, faces, sizes and colours at 96 DPI, in the same scheme, with a
// text editor and six hidden image boxes. Its timer ticks only when asked for: with --timer it
// does nothing, with --ball it moves the ball as Sample's does, for comparison with the
// running ball.
//   fltk_baseline [--timer | --ball]
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <cstring>
#include <initializer_list>

namespace {

constexpr Fl_Font kRegular = FL_FREE_FONT;
constexpr Fl_Font kBold = FL_FREE_FONT + 1;
constexpr Fl_Font kBeep = FL_FREE_FONT + 2;

// The red ball.
class Ball : public Fl_Widget {
  public:
    Ball(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
    void draw() override {
        fl_color(FL_RED);
        fl_pie(x(), y(), w(), h(), 0, 360);
    }
};

Fl_Group* frame(int x, int y, int w, int h, const char* caption) {
    auto* group = new Fl_Group(x, y, w, h, caption);
    group->box(FL_ENGRAVED_BOX);
    group->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
    group->labelfont(kBold);
    group->labelsize(13);
    return group;
}

template <class Button>
void button(int x, int y, int w, int h, const char* caption, Fl_Font font = kRegular,
            int size = 13) {
    auto* b = new Button(x, y, w, h, caption);
    b->labelfont(font);
    b->labelsize(size);
}

void tick(void*) { Fl::repeat_timeout(0.1, tick); }

// One fiftieth of the box's inner height a tick, turning back with the beep at each edge.
void move_ball(void* data) {
    Fl::repeat_timeout(0.1, move_ball, data);
    static int direction = -1;
    auto* ball = static_cast<Fl_Widget*>(data);
    Fl_Widget* box = ball->parent();
    const int top = box->y() + 2, bottom = box->y() + box->h() - 2 - ball->h();
    int y = ball->y() + direction * (box->h() - 4) / 50;
    if (y <= top || y >= bottom) {
        y = y <= top ? top : bottom;
        direction = -direction;
        fl_beep();
    }
    ball->position(ball->x(), y);
    box->redraw();
}

}  // namespace

int main(int argc, char** argv) {
    Fl::scheme("gtk+");
    Fl::set_font(kRegular, " DejaVu Sans");
    Fl::set_font(kBold, "BDejaVu Sans");
    Fl::set_font(kBeep, "BLiberation Sans");

    Fl_Double_Window window(210, 183, 386, 340, "FLTK alone");
    window.color(fl_rgb_color(0, 0, 255));

    frame(136, 184, 185, 73, "Color");
    button<Fl_Round_Button>(232, 224, 81, 25, "Black");
    button<Fl_Round_Button>(232, 200, 81, 25, "Green");
    button<Fl_Round_Button>(152, 224, 81, 25, "Red");
    button<Fl_Round_Button>(152, 200, 81, 25, "Blue");
    Fl_Group::current()->end();

    button<Fl_Button>(328, 304, 49, 33, "Start");

    auto* picture = new Fl_Group(328, 8, 49, 289);
    picture->box(FL_DOWN_BOX);
    picture->color(fl_rgb_color(255, 255, 0));
    auto* ball = new Ball(338, 260, 33, 33);
    picture->end();

    frame(8, 184, 121, 73, "Pick a Number");
    auto* scroll = new Fl_Scrollbar(32, 232, 73, 17);
    scroll->type(FL_HORIZONTAL);
    scroll->bounds(0, 100);
    auto* number = new Fl_Box(32, 208, 73, 25, "0");
    number->box(FL_BORDER_BOX);
    number->color(FL_WHITE);
    number->labelfont(kRegular);
    number->labelsize(16);
    Fl_Group::current()->end();

    frame(8, 8, 89, 169, "Toys");
    const char* toys[] = {"Ball", "Bear", "Doll", "Top", "Wagon", "Trike"};
    for (int i = 0; i < 6; ++i) button<Fl_Check_Button>(16, 24 + 24 * i, 73, 25, toys[i]);
    Fl_Group::current()->end();

    Fl_Text_Buffer text;
    auto* editor = new Fl_Text_Editor(8, 264, 185, 73);
    editor->textfont(kRegular);
    editor->textsize(13);
    editor->buffer(&text);

    button<Fl_Button>(232, 272, 65, 33, "Beep!", kBeep, 16);

    const int image_x[] = {104, 176, 248};
    for (const int y : {16, 104}) {
        for (const int x : image_x) (new Fl_Box(x, y, 65, 73))->hide();
    }
    window.end();
    window.show();

    if (argc > 1 && std::strcmp(argv[1], "--timer") == 0) Fl::add_timeout(0.1, tick);
    if (argc > 1 && std::strcmp(argv[1], "--ball") == 0) Fl::add_timeout(0.1, move_ball, ball);
    return Fl::run();
}
