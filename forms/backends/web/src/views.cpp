/*
 * Turns changes of a control's stored properties into page calls or, for shapes and pictures, into
 * drawings on a canvas. make_view picks the class by the control's kind; update then shows one
 * property, the overrides taking those their kind treats differently and passing the others to
 * View::update. update_all runs update over the stored properties while building() is true and
 * then calls redraw, so a canvas is drawn after the last value is in. ImageView alone keeps state
 * of its own: the picture it read and the size it last drew.
 */
#include "views.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "canvas_painter.h"
#include "forms/kind.h"
#include "forms/metafile/player.h"
#include "forms/presentation/presentation.h"
#include "forms/runtime.h"
#include "forms/schema.h"
#include "forms/shape_drawing/shape_drawing.h"
#include "page.h"

namespace forms::web {

namespace {

// Asked of the runtime at each use rather than kept, so a view holds no scale that could go stale.
double twips_per_pixel(const Control& control) {
    return control.window().runtime().twips_per_pixel();
}

}  // namespace

// Starts from the same pixel bounds that View::place gives the element, so the parts fit its
// edges. The qualified call names the shared three-argument function in forms, not this overload.
ScrollBarLayout scroll_bar_layout(const Control& bar) {
    const PixelRect r = local_pixel_bounds(bar, twips_per_pixel(bar));
    return forms::scroll_bar_layout(bar, r.width, r.height);
}

namespace {

// Packs the channels as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000.
long css_colour(Colour colour) {
    return (long{colour.red()} << 16) | (long{colour.green()} << 8) | colour.blue();
}

class OptionButtonView final : public View {
  public:
    using View::View;
    void update(Prop prop) override {
        if (prop == Prop::Value) return show_value();
        View::update(prop);
    }
    // The stored value is a boolean here, unlike a check box's, and becomes the page's code 1 or
    // 0.
    void show_value() override { page::checked(id_, control_.boolean(Prop::Value) ? 1 : 0); }
};

class CheckBoxView final : public View {
  public:
    using View::View;
    void update(Prop prop) override {
        if (prop == Prop::Value) return show_value();
        View::update(prop);
    }
    // The stored integer already is the page's code, including 2 for grayed, so reading it as a
    // boolean would lose that state.
    void show_value() override { page::checked(id_, control_.integer(Prop::Value)); }
};

// Drawn by the page's elements where the runtime's layout puts its parts.
class ScrollBarView final : public View {
  public:
    using View::View;
    void update(Prop prop) override {
        // Each of the three can move the thumb, so a change of any one sends the whole range and
        // lays out the parts again.
        if (prop == Prop::Value || prop == Prop::Min || prop == Prop::Max) return show_value();
        View::update(prop);
        // After the base has resized the element, the parts need a new layout; a move that keeps
        // the size does not.
        if (prop == Prop::Width || prop == Prop::Height) show_parts();
    }
    void show_value() override {
        page::range(id_, control_.integer(Prop::Min), control_.integer(Prop::Max),
                    control_.integer(Prop::Value));
        show_parts();
    }

  private:
    void show_parts() const {
        const ScrollBarLayout l = scroll_bar_layout(control_);
        // The page measures the thumb from the track's start, so the track's own offset is taken
        // off: a track at 17 and a thumb at 57 give 40.
        page::scroll_bar_parts(id_, l.arrow, l.track_width, l.thumb_x - l.track_x, l.thumb_width);
    }
};

class TextBoxView final : public View {
  public:
    // The page refuses what would take the text past the box's capacity before the browser
    // inserts it (a paste of megabytes would otherwise be copied into the module first).
    TextBoxView(Control& control, int id) : View(control, id) {
        // Sent on construction, so the limit is known before any update shows a text.
        page::text_capacity(id, kTextBoxCapacity);
    }
    void update(Prop prop) override {
        if (prop == Prop::Text) return page::text(id_, control_.string(prop));
        View::update(prop);
    }
};

class LabelView final : public View {
  public:
    using View::View;
    void update(Prop prop) override {
        // The page takes alignment and border in one call, so a change of either sends both, read
        // afresh from the control.
        if (prop != Prop::Alignment && prop != Prop::BorderStyle) return View::update(prop);
        // The page's codes: 0 left, 1 right, 2 centred.
        int alignment = 2;
        switch (presentation::alignment(control_)) {
            case presentation::Alignment::Left:
                alignment = 0;
                break;
            case presentation::Alignment::Right:
                alignment = 1;
                break;
            case presentation::Alignment::Centre:
                break;
        }
        page::label_style(id_, alignment, presentation::style_on(control_, Prop::BorderStyle));
    }
};

class PictureBoxView final : public View {
  public:
    using View::View;
    void update(Prop prop) override {
        if (prop == Prop::BorderStyle) {
            // The page draws a border or none: any inner width above 0 turns it on.
            return page::picture_border(id_, presentation::inner_border(control_) > 0);
        }
        View::update(prop);
    }
};

// A canvas view draws its control afresh at its size through the Canvas painter.
int canvas_side(const Control& control, Prop prop) {
    // A negative stored size becomes 0, so a canvas gets no negative side. At 15 twips per pixel,
    // 1500 twips make 100 pixels.
    return std::max(0, twips_to_pixels(stored_number(control, prop), twips_per_pixel(control)));
}

class ShapeView final : public View {
  public:
    using View::View;
    void update(Prop prop) override {
        // A change of look leaves the element where it is and only needs a drawing. Of the changes
        // that place the element, only a new width or height redraws; a moved canvas keeps its
        // content.
        if (presentation::changes_shape_look(prop)) return redraw();
        View::update(prop);
        if (prop == Prop::Width || prop == Prop::Height) redraw();
    }
    void redraw() override {
        // While update_all runs, each look property would otherwise draw the shape again; its
        // final redraw comes with building() false.
        if (building()) return;
        const int width = canvas_side(control_, Prop::Width);
        const int height = canvas_side(control_, Prop::Height);
        CanvasPainter painter(id_, width, height);
        shape_drawing::draw_shape(painter, presentation::shape_look(control_), width, height);
    }
};

// An image is drawn when first shown, and again only when its size or picture changed; its
// picture is read once, and what reading it had to say is said then.
class ImageView final : public View {
  public:
    using View::View;
    void update(Prop prop) override {
        switch (prop) {
            case Prop::Picture:
                // A new picture drops all three: the mark that it was read, its parsed form, and
                // the drawn size. With the size left in place, draw() would see nothing changed
                // and return.
                read_ = false;
                picture_.reset();
                drawn_.reset();
                return draw();
            case Prop::Visible:
                // A hidden image is neither read nor drawn, so showing it makes up for that. If it
                // was drawn before at the same size, draw() returns early.
                View::update(prop);
                return draw();
            case Prop::Width:
            case Prop::Height:
                View::update(prop);
                return draw();
            case Prop::Stretch:
                // Stretch changes the picture's scale but not the canvas's size, so the remembered
                // size has to go for draw() to do anything.
                drawn_.reset();
                return draw();
            case Prop::BorderStyle:
                // The frame is the page's and not part of the canvas, so nothing is redrawn. Only
                // the look's border flag is used, hence no picture is passed.
                return page::image_border(
                    id_,
                    presentation::image_look(control_, nullptr, twips_per_pixel(control_)).border);
            default:
                View::update(prop);
        }
    }
    void redraw() override {
        // A zoom can leave the size in CSS pixels as it was, which draw() would take for no
        // change.
        drawn_.reset();
        draw();
    }

  private:
    struct Size {
        int width = 0, height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };

    void draw() {
        if (building() || !control_.boolean(Prop::Visible)) return;
        const Size size{canvas_side(control_, Prop::Width), canvas_side(control_, Prop::Height)};
        // An empty drawn_ equals no size, so after a reset the drawing goes ahead.
        if (drawn_ == size) return;
        // Noted before reading and playing, so a picture that fails is not tried again until its
        // size changes or drawn_ is reset.
        drawn_ = size;
        if (!read_) {
            // Set before the reading: a picture that cannot be read is tried, and its messages
            // printed, once until Picture changes.
            read_ = true;
            presentation::PictureRead read = presentation::read_picture(control_);
            for (const std::string& message : read.messages) {
                std::fprintf(stderr, "%s\n", message.c_str());
            }
            picture_ = std::move(read.picture);
        }
        // Made even without a picture, because its constructor clears the canvas and so wipes the
        // one shown before.
        CanvasPainter painter(id_, size.width, size.height);
        if (!picture_) return;
        // At its own size the picture is cut to the canvas, which is the box.
        const presentation::ImageLook look =
            presentation::image_look(control_, &*picture_, twips_per_pixel(control_));
        try {
            // A failure while playing ends here as a line on standard error; the exception does
            // not reach the code that changed the property.
            metafile::play(*picture_, painter, look.width, look.height);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n",
                         presentation::picture_draw_failure(control_, error.what()).c_str());
        }
    }

    // Kept apart from picture_, since a reading may yield no picture: then this is true and
    // picture_ stays empty.
    bool read_ = false;
    std::optional<metafile::Metafile> picture_;
    // The size of the last drawing, empty when the next draw() must not be skipped.
    std::optional<Size> drawn_;
};

class TimerView final : public View {
  public:
    using View::View;
    void update(Prop) override {}  // nothing shows: the runtime starts and stops its clock
};

}  // namespace

void View::update(Prop prop) {
    // A property that moves the control sends the whole rectangle through place(). Properties
    // without a case below are ignored, so update_all can pass whatever the control stores.
    if (moves_control(prop)) return place();
    switch (prop) {
        case Prop::Caption:
            page::caption(id_, control_.string(prop));
            break;
        case Prop::Font: {
            const presentation::FontLook font =
                presentation::font_look(presentation::font_of(control_), twips_per_pixel(control_));
            page::font(id_, font.css_families, font.points, font.weight, font.italic,
                       font.underline, font.strikethrough);
            break;
        }
        case Prop::BackColor:
            page::colour(id_, page::Colouring::Back, css_colour(control_.colour(prop)));
            break;
        case Prop::ForeColor:
            page::colour(id_, page::Colouring::Fore, css_colour(control_.colour(prop)));
            break;
        case Prop::Visible:
            page::visible(id_, control_.boolean(prop));
            break;
        case Prop::Enabled:
            page::enabled(id_, control_.boolean(prop));
            break;
        default:
            break;
    }
}

void View::update_all() {
    building_ = true;
    // update is virtual, so each value goes through the kind's own override first.
    for (const Prop prop : presentation::stored_properties(control_)) update(prop);
    building_ = false;
    redraw();
}

void View::place() const {
    const PixelRect r = local_pixel_bounds(control_, twips_per_pixel(control_));
    page::place(id_, r.x, r.y, r.width, r.height);
}

std::unique_ptr<View> make_view(Control& control, int id) {
    switch (control.kind()) {
        case Kind::OptionButton:
            return std::make_unique<OptionButtonView>(control, id);
        case Kind::CheckBox:
            return std::make_unique<CheckBoxView>(control, id);
        case Kind::HScrollBar:
            return std::make_unique<ScrollBarView>(control, id);
        case Kind::TextBox:
            return std::make_unique<TextBoxView>(control, id);
        case Kind::Label:
            return std::make_unique<LabelView>(control, id);
        case Kind::PictureBox:
            return std::make_unique<PictureBoxView>(control, id);
        case Kind::Shape:
            return std::make_unique<ShapeView>(control, id);
        case Kind::Image:
            return std::make_unique<ImageView>(control, id);
        case Kind::Timer:
            return std::make_unique<TimerView>(control, id);
        // These kinds show nothing beyond what the base class handles.
        case Kind::Form:
        case Kind::Frame:
        case Kind::CommandButton:
            return std::make_unique<View>(control, id);
    }
    // Reached only for a value outside the enumerators. With no default label above, a compiler
    // can warn when a new kind lacks a case.
    return std::make_unique<View>(control, id);
}

}  // namespace forms::web
