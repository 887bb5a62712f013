// The window reaches FLTK's native record of itself for its back buffer and damaged region.
#define FL_INTERNALS
#include "views.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "units.h"

namespace {

// A pixmap on the X server holding w x h RGB pixels. Outside our namespace: FLTK's offscreen
// macros name X's Window, which ours would hide.
Fl_Offscreen offscreen_of(const unsigned char* rgb, int w, int h) {
    Fl_Offscreen pixmap = fl_create_offscreen(w, h);
    fl_begin_offscreen(pixmap);
    fl_draw_image(rgb, 0, 0, w, h, 3);
    fl_end_offscreen();
    return pixmap;
}

// Copies a pixmap to where FLTK draws, within its clip. Nothing can be hidden in a pixmap, so
// the X server need not answer the copy with an event saying that no exposure came of it.
void copy_offscreen(int x, int y, int w, int h, Fl_Offscreen pixmap, int from_x = 0,
                    int from_y = 0) {
    XSetGraphicsExposures(fl_display, fl_gc, False);
    fl_copy_offscreen(x, y, w, h, pixmap, from_x, from_y);
    XSetGraphicsExposures(fl_display, fl_gc, True);
}

}  // namespace

namespace forms::fltk {

double number(const Control& control, Prop prop) {
    return std::visit(
        [](const auto& value) -> double {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Integer> || std::is_same_v<T, Long> ||
                          std::is_same_v<T, Single>) {
                return static_cast<double>(value);
            } else if constexpr (std::is_same_v<T, Boolean>) {
                return value.raw;
            } else {
                return 0;
            }
        },
        control.value(prop));
}

int border_of(const Control& picture_box) {
    return picture_box.has(Prop::BorderStyle) && number(picture_box, Prop::BorderStyle) == 0 ? 0
                                                                                             : 2;
}

namespace {

struct Point {
    int x = 0;
    int y = 0;
};

// Where the controls of a container are measured from, in window coordinates.
Point content_origin(const Control& container, double twips_per_pixel) {
    if (container.kind() == Kind::Form) return {};
    const Rect outer = bounds_of(container, twips_per_pixel);
    if (container.kind() == Kind::PictureBox) {
        const int border = border_of(container);
        return {outer.x + border, outer.y + border};
    }
    return {outer.x, outer.y};
}

double stored(const Control& control, Prop prop) {
    return control.has(prop) ? number(control, prop) : 0;
}

Integer stored_integer(const Control& control, Prop prop) {
    return static_cast<Integer>(stored(control, prop));
}

}  // namespace

Rect bounds_of(const Control& control, double twips_per_pixel) {
    const Point origin = control.container() != nullptr
                             ? content_origin(*control.container(), twips_per_pixel)
                             : Point{};
    return {origin.x + to_pixels(stored(control, Prop::Left), twips_per_pixel),
            origin.y + to_pixels(stored(control, Prop::Top), twips_per_pixel),
            std::max(0, to_pixels(stored(control, Prop::Width), twips_per_pixel)),
            std::max(0, to_pixels(stored(control, Prop::Height), twips_per_pixel))};
}

// --- Sunken client edge ------------------------------------------------------------------

namespace {

// The classic client edge: a grey and white outer ring, a dark and light inner one.
void draw_sunken(int x, int y, int w, int h, Fl_Color colour) {
    fl_rectf(x + 2, y + 2, w - 4, h - 4, Fl::box_color(colour));
    auto ring = [&](int inset, Fl_Color top_left, Fl_Color bottom_right) {
        const int l = x + inset, t = y + inset, r = x + w - 1 - inset, b = y + h - 1 - inset;
        fl_color(top_left);
        fl_xyline(l, t, r - 1);
        fl_yxline(l, t, b - 1);
        fl_color(bottom_right);
        fl_xyline(l, b, r);
        fl_yxline(r, t, b);
    };
    ring(0, fl_rgb_color(128, 128, 128), fl_rgb_color(255, 255, 255));
    ring(1, fl_rgb_color(64, 64, 64), fl_rgb_color(212, 208, 200));
}

}  // namespace

namespace {

// Captions are text: FLTK's normal labels would turn "@..." into drawn symbols.
void draw_text_label(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
    fl_font(label->font, label->size);
    fl_color(label->color);
    fl_draw(label->value, x, y, w, h, align, label->image, 0);
}

void measure_text_label(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    fl_measure(label->value, w, h, 0);
}

}  // namespace

Fl_Labeltype text_label() {
    static const Fl_Labeltype type = [] {
        Fl::set_labeltype(FL_FREE_LABELTYPE, draw_text_label, measure_text_label);
        return FL_FREE_LABELTYPE;
    }();
    return type;
}

Fl_Boxtype sunken_box() {
    static const Fl_Boxtype box = [] {
        Fl::set_boxtype(FL_FREE_BOXTYPE, draw_sunken, 2, 2, 4, 4);
        return FL_FREE_BOXTYPE;
    }();
    return box;
}

// --- View ---------------------------------------------------------------------------------

void View::update(Prop prop) {
    Fl_Widget& w = widget();
    switch (prop) {
        case Prop::Caption:
            w.copy_label(control_.string(prop).c_str());
            w.labeltype(text_label());
            repaint_area();
            break;
        case Prop::Left:
        case Prop::Top:
        case Prop::Width:
        case Prop::Height:
            place();
            break;
        case Prop::Visible:
            if (control_.boolean(prop)) {
                w.show();
                repaint_area();
            } else {
                w.hide();
            }
            break;
        case Prop::Enabled:
            if (control_.boolean(prop)) {
                w.activate();
            } else {
                w.deactivate();
            }
            break;
        case Prop::Font: {
            const FlFont f = font();
            w.labelfont(f.face);
            w.labelsize(f.size);
            repaint_area();
            break;
        }
        case Prop::BackColor:
            w.color(set_colour(prop).value_or(FL_BACKGROUND_COLOR));
            repaint_area();
            break;
        case Prop::ForeColor:
            w.labelcolor(set_colour(prop).value_or(FL_FOREGROUND_COLOR));
            repaint_area();
            break;
        default:
            break;
    }
}

void View::update_all() {
    for (const PropertySpec& spec : properties_of(control_.kind())) {
        if (control_.has(spec.prop)) update(spec.prop);
    }
}

void View::place() {
    Fl_Widget& w = widget();
    const Rect to = bounds_of(control_, context_.twips_per_pixel);
    const Rect from{w.x(), w.y(), w.w(), w.h()};
    if (to == from) return;
    w.resize(to.x, to.y, to.w, to.h);
    if (Fl_Group* parent = w.parent(); parent != nullptr && w.visible()) {
        parent->damage(area_damage_, from.x, from.y, from.w, from.h);
        parent->damage(area_damage_, to.x, to.y, to.w, to.h);
    }
}

void View::repaint_area() const {
    Fl_Widget& w = const_cast<View*>(this)->widget();
    if (Fl_Group* parent = w.parent(); parent != nullptr && !opaque_) {
        parent->damage(area_damage_, w.x(), w.y(), w.w(), w.h());
    } else {
        w.redraw();
    }
}

std::optional<Fl_Color> View::set_colour(Prop prop) const {
    if (!control_.has(prop)) return std::nullopt;
    const Value& value = control_.value(prop);
    const auto* colour = std::get_if<Colour>(&value);
    if (colour == nullptr) return std::nullopt;
    if (const PropertySpec* spec = find_property(control_.kind(), prop);
        spec != nullptr && spec->default_value == value) {
        return std::nullopt;
    }
    return to_fl_color(*colour);
}

FlFont View::font() const {
    if (control_.has(Prop::Font)) return context_.fonts->get(control_.font());
    static const Font fallback{.face = "MS Sans Serif", .size = 82500};
    return context_.fonts->get(fallback);
}

// --- The window ---------------------------------------------------------------------------

FormView::FormView(Control& form, const ViewContext& context, const char* window_class)
    : Fl_Double_Window(0, 0, 1, 1), View(form, context) {
    end();
    resizable(nullptr);
    box(FL_FLAT_BOX);
    color(FL_BACKGROUND_COLOR);
    xclass(window_class);
    callback(close_requested);
}

void FormView::update(Prop prop) {
    const double tpp = context_.twips_per_pixel;
    switch (prop) {
        case Prop::Caption:
            copy_label(control_.string(prop).c_str());
            break;
        case Prop::ClientLeft:
        case Prop::ClientTop:
            position(to_pixels(stored(control_, Prop::ClientLeft), tpp),
                     to_pixels(stored(control_, Prop::ClientTop), tpp));
            break;
        case Prop::ClientWidth:
        case Prop::ClientHeight: {
            const int width = std::max(1, to_pixels(stored(control_, Prop::ClientWidth), tpp));
            const int height = std::max(1, to_pixels(stored(control_, Prop::ClientHeight), tpp));
            size(width, height);
            size_range(width, height, width, height);
            break;
        }
        case Prop::BackColor:
            color(set_colour(prop).value_or(FL_BACKGROUND_COLOR));
            redraw();
            break;
        default:
            break;
    }
}

void FormView::flush() {
    // When a control inside changed, only the places it damaged are drawn into the back buffer
    // and only they are copied to the screen. FLTK would swap the whole window through the
    // double-buffer extension instead, costing the X server a full copy at every tick of an
    // animation. Anything else (a first draw, an exposure, a lost back buffer) is FLTK's.
    Fl_X* native = Fl_X::i(this);
    if (damage() != FL_DAMAGE_CHILD || native == nullptr || native->other_xid == 0 ||
        native->region == nullptr || native->backbuffer_bad) {
        Fl_Double_Window::flush();
        return;
    }
    make_current();
    fl_clip_region(native->region);  // the clip owns the region now
    native->region = nullptr;
    const ::Window front = fl_window;
    fl_window = native->other_xid;
    draw();
    fl_window = front;
    int x = 0, y = 0, width = 0, height = 0;
    fl_clip_box(0, 0, w(), h(), x, y, width, height);
    copy_offscreen(x, y, width, height, native->other_xid, x, y);
}

void FormView::close_requested(Fl_Widget* widget, void*) {
    // FLTK closes a window on Escape by default; only the window manager's request does here.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    auto* self = static_cast<FormView*>(widget);
    self->deliver([self] { self->runtime().user_close(self->control_.window()); });
}

namespace {

// --- Containers and passive controls ------------------------------------------------------

// A click that no child takes is the container's or the passive control's own.
template <class Base>
class Clickable : public Base, public View {
  public:
    Clickable(Control& control, const ViewContext& context, const Rect& r)
        : Base(r.x, r.y, r.w, r.h), View(control, context) {}
    Fl_Widget& widget() override { return *this; }

    int handle(int event) override {
        switch (event) {
            case FL_PUSH:
                if (Base::handle(event)) return 1;
                pressed_ = true;
                return 1;
            case FL_DRAG:
                if (pressed_) return 1;
                break;
            case FL_RELEASE:
                if (pressed_) {
                    pressed_ = false;
                    if (Fl::event_inside(this)) {
                        deliver([this] { runtime().user_click(control_); });
                    }
                    return 1;
                }
                break;
            default:
                break;
        }
        return Base::handle(event);
    }

  private:
    bool pressed_ = false;
};

// A frame: an opaque box with an engraved border whose caption interrupts its top line.
class FrameView : public Clickable<Fl_Group> {
  public:
    FrameView(Control& control, const ViewContext& context, const Rect& r)
        : Clickable(control, context, r) {
        end();
        resizable(nullptr);
        box(FL_FLAT_BOX);
        color(FL_BACKGROUND_COLOR);
        align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);  // drawn here, not above the frame
    }

    void draw() override {
        if (damage() & ~FL_DAMAGE_CHILD) draw_frame();
        draw_children();
    }

  private:
    void draw_frame() {
        fl_rectf(x(), y(), w(), h(), color());
        fl_font(labelfont(), labelsize());
        const int text_height = fl_height();
        const int line_y = y() + text_height / 2;
        draw_box(FL_ENGRAVED_FRAME, x(), line_y, w(), h() - (line_y - y()), color());
        if (label() == nullptr || *label() == '\0') return;
        const int text_x = x() + 8;
        const int text_width = static_cast<int>(std::ceil(fl_width(label())));
        fl_rectf(text_x - 2, y(), text_width + 4, text_height, color());
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        fl_draw(label(), text_x, y() + text_height - fl_descent());
    }
};

// A picture box: a sunken client edge around a drawing area filled with its BackColor. Its
// controls are clipped to the drawing area.
class PictureBoxView : public Clickable<Fl_Group> {
  public:
    PictureBoxView(Control& control, const ViewContext& context, const Rect& r)
        : Clickable(control, context, r) {
        end();
        resizable(nullptr);
        color(FL_BACKGROUND_COLOR);
        box(border_of(control) > 0 ? sunken_box() : FL_FLAT_BOX);
    }

    void update(Prop prop) override {
        if (prop == Prop::BorderStyle) {
            box(border_of(control_) > 0 ? sunken_box() : FL_FLAT_BOX);
            redraw();
            return;
        }
        View::update(prop);
    }

    void draw() override {
        const int border = border_of(control_);
        const int ix = x() + border, iy = y() + border;
        const int iw = w() - 2 * border, ih = h() - 2 * border;
        if (damage() & FL_DAMAGE_ALL) {
            draw_box();
        } else if (damage() & FL_DAMAGE_USER1) {
            // A control inside moved: FLTK clips this to the places it left and took.
            fl_rectf(ix, iy, iw, ih, color());
        }
        fl_push_clip(ix, iy, iw, ih);
        draw_children();
        fl_pop_clip();
    }
};

// A label: its caption in a box of its BackColor, optionally with a thin border.
class LabelView : public Clickable<Fl_Box> {
  public:
    LabelView(Control& control, const ViewContext& context, const Rect& r)
        : Clickable(control, context, r) {
        box(FL_FLAT_BOX);
        color(FL_BACKGROUND_COLOR);
        align(alignment());
    }

    void update(Prop prop) override {
        switch (prop) {
            case Prop::BorderStyle:
            case Prop::BackStyle: {
                const bool border = stored(control_, Prop::BorderStyle) != 0;
                const bool opaque =
                    !control_.has(Prop::BackStyle) || stored(control_, Prop::BackStyle) != 0;
                box(opaque ? (border ? FL_BORDER_BOX : FL_FLAT_BOX)
                           : (border ? FL_BORDER_FRAME : FL_NO_BOX));
                opaque_ = opaque;
                repaint_area();
                break;
            }
            case Prop::Alignment:
                align(alignment());
                repaint_area();
                break;
            default:
                View::update(prop);
        }
    }

  private:
    // Captions start at the top and wrap, as labels do; Alignment 0 left, 1 right, 2 centred.
    Fl_Align alignment() const {
        Fl_Align align = FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_WRAP;
        switch (stored_integer(control_, Prop::Alignment)) {
            case 0:
                align |= FL_ALIGN_LEFT;
                break;
            case 1:
                align |= FL_ALIGN_RIGHT;
                break;
            default:
                break;
        }
        return align;
    }
};

// A drawing made once with Cairo in memory. Drawn on a transparent surface it is kept as an
// FLTK image that FLTK blends onto the window wherever it is drawn (through XRender). Drawn on
// a known background colour it is opaque: it lives in a pixmap on the X server, and a repaint
// is one copy there, with no pixels sent and no blending. Either way a repaint costs no Cairo
// work at all.
class Sprite {
  public:
    Sprite() = default;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
    ~Sprite() { clear(); }

    bool valid() const { return image_ != nullptr || !pixels_.empty() || pixmap_ != 0; }
    bool fits(int w, int h) const { return valid() && w_ == w && h_ == h; }
    // Whether it was drawn opaque on this colour (packed 0xRRGGBB), or blended (nullopt).
    bool on(std::optional<std::uint32_t> background) const { return background_ == background; }
    void clear() {
        image_.reset();
        pixels_.clear();
        if (pixmap_ != 0 && fl_display != nullptr) fl_delete_offscreen(pixmap_);
        pixmap_ = 0;
        w_ = h_ = 0;
        background_.reset();
    }

    // Renders w x h pixels on the background colour, or on a transparent surface without one;
    // false, and no sprite, when draw fails.
    bool render(int w, int h, std::optional<std::uint32_t> background,
                const std::function<bool(cairo_t*)>& draw) {
        clear();
        if (w <= 0 || h <= 0) return false;
        cairo_surface_t* surface =
            cairo_image_surface_create(background ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        if (background) {
            cairo_set_source_rgb(cr, ((*background >> 16) & 0xFF) / 255.0,
                                 ((*background >> 8) & 0xFF) / 255.0, (*background & 0xFF) / 255.0);
            cairo_paint(cr);
        }
        const bool drawn = draw(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        if (drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            // Cairo keeps premultiplied native-endian ARGB words; FLTK wants straight bytes.
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            const int depth = background ? 3 : 4;
            pixels_.resize(static_cast<std::size_t>(w) * h * depth);
            for (int y = 0; y < h; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t p = row[x];
                    const unsigned a = background ? 255 : p >> 24;
                    unsigned char* out = &pixels_[(static_cast<std::size_t>(y) * w + x) * depth];
                    const auto straight = [a](unsigned c) {
                        return static_cast<unsigned char>(a == 0 ? 0 : (c * 255 + a / 2) / a);
                    };
                    out[0] = straight((p >> 16) & 0xFF);
                    out[1] = straight((p >> 8) & 0xFF);
                    out[2] = straight(p & 0xFF);
                    if (!background) out[3] = static_cast<unsigned char>(a);
                }
            }
            w_ = w;
            h_ = h;
            background_ = background;
            // The image does not copy the pixels; an opaque sprite is sent to the server at
            // its first draw.
            if (!background) image_ = std::make_unique<Fl_RGB_Image>(pixels_.data(), w, h, 4);
        }
        cairo_surface_destroy(surface);
        return valid();
    }

    void draw(int x, int y) {
        if (image_) {
            image_->draw(x, y);
            return;
        }
        if (pixmap_ == 0 && !pixels_.empty()) {
            pixmap_ = offscreen_of(pixels_.data(), w_, h_);
            pixels_.clear();
            pixels_.shrink_to_fit();
        }
        if (pixmap_ != 0) copy_offscreen(x, y, w_, h_, pixmap_);
    }

  private:
    int w_ = 0, h_ = 0;
    std::optional<std::uint32_t> background_;
    std::vector<unsigned char> pixels_;  // the image's pixels, or the opaque ones until sent
    std::unique_ptr<Fl_RGB_Image> image_;
    Fl_Offscreen pixmap_ = 0;
};

// An image: its picture stretched to its size, rendered once per size.
class ImageView : public Clickable<Fl_Box> {
  public:
    ImageView(Control& control, const ViewContext& context, const Rect& r)
        : Clickable(control, context, r) {
        box(FL_NO_BOX);
        opaque_ = false;  // the window's colour shows around and through the picture
    }

    void update(Prop prop) override {
        if (prop == Prop::Picture || prop == Prop::Stretch || prop == Prop::Width ||
            prop == Prop::Height) {
            sprite_.clear();
            failed_ = false;
        }
        if (prop == Prop::Picture || prop == Prop::Stretch || prop == Prop::BorderStyle) {
            repaint_area();
            return;
        }
        View::update(prop);
    }

    void draw() override {
        if (!sprite_.fits(w(), h()) && !failed_) failed_ = !render();
        sprite_.draw(x(), y());
        if (stored(control_, Prop::BorderStyle) != 0) {
            fl_color(FL_BLACK);
            fl_rect(x(), y(), w(), h());
        }
    }

  private:
    bool render() {
        if (context_.renderer == nullptr || !*context_.renderer) return false;
        if (!control_.has(Prop::Picture)) return false;
        const auto* picture = std::get_if<Picture>(&control_.value(Prop::Picture));
        if (picture == nullptr || picture->asset.empty()) return false;
        const auto bytes = runtime().picture(picture->asset);
        if (bytes.empty()) return false;
        return sprite_.render(w(), h(), std::nullopt, [&](cairo_t* cr) {
            return (*context_.renderer)(cr, bytes, w(), h());
        });
    }

    Sprite sprite_;
    bool failed_ = false;  // a picture that cannot be drawn is not tried again at every repaint
};

// --- Shapes -------------------------------------------------------------------------------

void set_source(cairo_t* cr, Fl_Color colour) {
    unsigned char r = 0, g = 0, b = 0;
    Fl::get_color(colour, r, g, b);
    cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0);
}

// A shape drawn anti-aliased with Cairo: its interior in BackColor when opaque, a fill pattern
// in FillColor clipped to it, and its outline in BorderColor, all inside its rectangle. It is
// rendered once and then only blended at its place: moving costs no drawing.
class ShapeView : public Fl_Widget, public View {
  public:
    ShapeView(Control& control, const ViewContext& context, const Rect& r)
        : Fl_Widget(r.x, r.y, r.w, r.h), View(control, context) {
        box(FL_NO_BOX);
        opaque_ = false;
        // Its container repaints only its own background where the shape was and is.
        area_damage_ = FL_DAMAGE_USER1;
    }
    Fl_Widget& widget() override { return *this; }

    void update(Prop prop) override {
        switch (prop) {
            case Prop::Shape:
            case Prop::BackStyle:
            case Prop::BackColor:
            case Prop::FillStyle:
            case Prop::FillColor:
            case Prop::BorderStyle:
            case Prop::BorderColor:
                sprite_.clear();
                repaint_area();
                break;
            case Prop::Width:
            case Prop::Height:
                sprite_.clear();
                View::update(prop);
                break;
            default:
                View::update(prop);
        }
    }

    void draw() override {
        const std::optional<std::uint32_t> background = plain_background();
        if (!sprite_.fits(w(), h()) || !sprite_.on(background)) {
            sprite_.render(w(), h(), background, [this](cairo_t* cr) {
                paint(cr);
                return true;
            });
        }
        sprite_.draw(x(), y());
    }

  private:
    // What shows around and through the shape when nothing else does: the colour of a
    // container that is a flat colour under its controls (a picture box's drawing area, the
    // window), as 0xRRGGBB. Over anything else, or with another control under or over it, the
    // shape is blended where it lies.
    std::optional<std::uint32_t> plain_background() const {
        const Fl_Group* container = parent();
        if (container == nullptr) return std::nullopt;
        if (dynamic_cast<const PictureBoxView*>(container) == nullptr &&
            dynamic_cast<const FormView*>(container) == nullptr) {
            return std::nullopt;
        }
        for (int i = 0; i < container->children(); ++i) {
            const Fl_Widget* other = container->child(i);
            if (other == this || !other->visible()) continue;
            if (other->x() < x() + w() && x() < other->x() + other->w() && other->y() < y() + h() &&
                y() < other->y() + other->h()) {
                return std::nullopt;
            }
        }
        unsigned char r = 0, g = 0, b = 0;
        Fl::get_color(container->color(), r, g, b);
        return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    }

    Fl_Color colour(Prop prop, Fl_Color fallback) const {
        return set_colour(prop).value_or(fallback);
    }

    void paint(cairo_t* cr) const {
        cairo_set_line_width(cr, 1.0);
        outline(cr);
        if (!control_.has(Prop::BackStyle) || stored(control_, Prop::BackStyle) != 0) {
            set_source(cr, colour(Prop::BackColor, FL_BACKGROUND2_COLOR));
            cairo_fill_preserve(cr);
        }
        const int fill_style =
            control_.has(Prop::FillStyle) ? stored_integer(control_, Prop::FillStyle) : 1;
        if (fill_style != 1) {
            cairo_save(cr);
            cairo_clip_preserve(cr);
            set_source(cr, colour(Prop::FillColor, FL_BLACK));
            fill(cr, fill_style);
            cairo_restore(cr);
        }
        if (!control_.has(Prop::BorderStyle) || stored(control_, Prop::BorderStyle) != 0) {
            set_source(cr, colour(Prop::BorderColor, FL_BLACK));
            cairo_stroke(cr);
        }
        cairo_new_path(cr);
    }

    // Shape 0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded rectangle, 5 rounded square;
    // the outline's pixel lies just inside the rectangle.
    void outline(cairo_t* cr) const {
        const int shape = stored_integer(control_, Prop::Shape);
        double left = 0, top = 0, width = w(), height = h();
        if (shape == 1 || shape == 3 || shape == 5) {
            const double side = std::min(width, height);
            left += (width - side) / 2;
            top += (height - side) / 2;
            width = height = side;
        }
        left += 0.5;
        top += 0.5;
        width = std::max(0.0, width - 1);
        height = std::max(0.0, height - 1);
        cairo_new_path(cr);
        switch (shape) {
            case 2:
            case 3:
                cairo_save(cr);
                cairo_translate(cr, left + width / 2, top + height / 2);
                cairo_scale(cr, std::max(width, 1e-6) / 2, std::max(height, 1e-6) / 2);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
                break;
            case 4:
            case 5: {
                const double r = std::min(width, height) / 6;
                cairo_new_sub_path(cr);
                cairo_arc(cr, left + width - r, top + r, r, -M_PI / 2, 0);
                cairo_arc(cr, left + width - r, top + height - r, r, 0, M_PI / 2);
                cairo_arc(cr, left + r, top + height - r, r, M_PI / 2, M_PI);
                cairo_arc(cr, left + r, top + r, r, M_PI, 3 * M_PI / 2);
                cairo_close_path(cr);
                break;
            }
            default:
                cairo_rectangle(cr, left, top, width, height);
                break;
        }
    }

    // FillStyle 0 solid, 2 horizontal, 3 vertical, 4 upward diagonal, 5 downward diagonal,
    // 6 cross, 7 diagonal cross: lines eight pixels apart, as hatch brushes have them.
    void fill(cairo_t* cr, int style) const {
        if (style == 0) {
            cairo_paint(cr);
            return;
        }
        constexpr int kPitch = 8;
        const double l = 0, t = 0, r = w(), b = h();
        cairo_new_path(cr);
        if (style == 2 || style == 6) {
            for (double yy = t + 0.5; yy < b; yy += kPitch) {
                cairo_move_to(cr, l, yy);
                cairo_line_to(cr, r, yy);
            }
        }
        if (style == 3 || style == 6) {
            for (double xx = l + 0.5; xx < r; xx += kPitch) {
                cairo_move_to(cr, xx, t);
                cairo_line_to(cr, xx, b);
            }
        }
        const double span = w() + h();
        if (style == 4 || style == 7) {  // rising to the right
            for (double d = 0; d < span; d += kPitch) {
                cairo_move_to(cr, l + d - h(), b);
                cairo_line_to(cr, l + d, t);
            }
        }
        if (style == 5 || style == 7) {  // falling to the right
            for (double d = 0; d < span; d += kPitch) {
                cairo_move_to(cr, l + d - h(), t);
                cairo_line_to(cr, l + d, b);
            }
        }
        cairo_stroke(cr);
    }

    Sprite sprite_;
};

// --- Buttons ------------------------------------------------------------------------------

// FLTK's buttons as they are; a press goes to the runtime, which decides what it changes.
template <class Base>
class ButtonView : public Base, public View {
  public:
    ButtonView(Control& control, const ViewContext& context, const Rect& r)
        : Base(r.x, r.y, r.w, r.h), View(control, context) {
        Base::callback(pressed);
        Base::when(FL_WHEN_RELEASE);
    }
    Fl_Widget& widget() override { return *this; }

  protected:
    // The value that the runtime stores, shown on the button.
    virtual void show_value() {}
    // Toggle buttons change their own value as they are clicked; the runtime owns it.
    static void pressed(Fl_Widget* widget, void*) {
        auto* self = static_cast<ButtonView*>(widget);
        self->show_value();
        self->deliver([self] { self->runtime().user_click(self->control_); });
    }
};

class CommandButtonView : public ButtonView<Fl_Button> {
  public:
    using ButtonView::ButtonView;
};

class OptionButtonView : public ButtonView<Fl_Round_Button> {
  public:
    OptionButtonView(Control& control, const ViewContext& context, const Rect& r)
        : ButtonView(control, context, r) {
        box(FL_FLAT_BOX);  // opaque: repaints need no help from the container
        color(FL_BACKGROUND_COLOR);
    }

    void update(Prop prop) override {
        if (prop == Prop::Value) {
            show_value();
            return;
        }
        View::update(prop);
    }

  protected:
    void show_value() override { value(control_.boolean(Prop::Value) ? 1 : 0); }
};

// Value 0 clear, 1 checked, 2 grayed: a grey check.
class CheckBoxView : public ButtonView<Fl_Check_Button> {
  public:
    CheckBoxView(Control& control, const ViewContext& context, const Rect& r)
        : ButtonView(control, context, r) {
        box(FL_FLAT_BOX);
        color(FL_BACKGROUND_COLOR);
    }

    void update(Prop prop) override {
        if (prop == Prop::Value) {
            show_value();
            return;
        }
        View::update(prop);
    }

  protected:
    void show_value() override {
        const Integer v = stored_integer(control_, Prop::Value);
        selection_color(v == 2 ? fl_inactive(FL_FOREGROUND_COLOR) : FL_FOREGROUND_COLOR);
        value(v != 0 ? 1 : 0);
        redraw();
    }
};

// --- Scroll bar ---------------------------------------------------------------------------

// FLTK's scroll bar draws itself; the arrows, the track and the thumb are handled here so that
// each press becomes the runtime's line or page step and the thumb's drag its drag.
class ScrollBarView : public Fl_Scrollbar, public View {
  public:
    ScrollBarView(Control& control, const ViewContext& context, const Rect& r)
        : Fl_Scrollbar(r.x, r.y, r.w, r.h), View(control, context) {
        type(FL_HORIZONTAL);
        step(1);
    }
    ~ScrollBarView() override { Fl::remove_timeout(repeat, this); }
    Fl_Widget& widget() override { return *this; }

    void update(Prop prop) override {
        switch (prop) {
            case Prop::Min:
            case Prop::Max:
            case Prop::Value:
            case Prop::SmallChange:
            case Prop::LargeChange:
                show_value();
                break;
            case Prop::Width:
            case Prop::Height:
                View::update(prop);
                show_value();
                break;
            default:
                View::update(prop);
        }
    }

    int handle(int event) override {
        switch (event) {
            case FL_PUSH:
                return push();
            case FL_DRAG:
                mouse_x_ = Fl::event_x();
                mouse_inside_ = Fl::event_inside(this);
                if (part_ == Part::Thumb) drag();
                return part_ != Part::Nothing;
            case FL_RELEASE:
                return release();
            case FL_KEYBOARD:
                return key();
            case FL_FOCUS:
            case FL_UNFOCUS:
                if (!Fl::visible_focus()) return 0;
                redraw();
                return 1;
            default:
                return 0;
        }
    }

    void draw() override {
        Fl_Scrollbar::draw();
        if (part_ == Part::LineLeft || part_ == Part::LineRight) draw_pressed_arrow();
    }

  private:
    enum class Part { Nothing, LineLeft, LineRight, PageLeft, PageRight, Thumb };

    // Where FLTK draws the parts: the arrows are squares at both ends when there is room.
    struct Layout {
        int x, y, w, h;
        bool arrows;
        int track_x, track_w;
        int thumb_x, thumb_w;
    };

    Layout layout() const {
        Layout l{};
        l.x = x() + Fl::box_dx(box());
        l.y = y() + Fl::box_dy(box());
        l.w = w() - Fl::box_dw(box());
        l.h = h() - Fl::box_dh(box());
        l.arrows = l.w >= 3 * l.h;
        l.track_x = l.arrows ? l.x + l.h : l.x;
        l.track_w = l.arrows ? l.w - 2 * l.h : l.w;
        l.thumb_w = std::max(static_cast<int>(slider_size() * l.track_w + .5), l.h / 2 + 1);
        const double range = maximum() - minimum();
        const double fraction =
            range == 0 ? 0.5 : std::clamp((value() - minimum()) / range, 0.0, 1.0);
        l.thumb_x = l.track_x + static_cast<int>(fraction * (l.track_w - l.thumb_w) + .5);
        return l;
    }

    Part hit(int mx) const {
        const Layout l = layout();
        if (mx < l.track_x) return Part::LineLeft;
        if (mx >= l.track_x + l.track_w) return Part::LineRight;
        if (mx < l.thumb_x) return Part::PageLeft;
        if (mx >= l.thumb_x + l.thumb_w) return Part::PageRight;
        return Part::Thumb;
    }

    void show_value() {
        const double min = stored(control_, Prop::Min), max = stored(control_, Prop::Max);
        bounds(min, max);
        // A square thumb, as wide as the bar is high.
        const Layout l = layout();
        slider_size(l.track_w > 0 ? std::min(1.0, static_cast<double>(l.h) / l.track_w) : 1.0);
        Fl_Valuator::value(stored(control_, Prop::Value));
        redraw();
    }

    int push() {
        if (Fl::visible_focus()) take_focus();
        mouse_x_ = Fl::event_x();
        mouse_inside_ = true;
        part_ = hit(mouse_x_);
        if (part_ == Part::Thumb) {
            grab_dx_ = mouse_x_ - layout().thumb_x;
            return 1;
        }
        step_once();
        redraw();
        Fl::add_timeout(kFirstRepeat, repeat, this);
        return 1;
    }

    int release() {
        const Part part = part_;
        part_ = Part::Nothing;
        Fl::remove_timeout(repeat, this);
        redraw();
        if (part == Part::Thumb) deliver([this] { runtime().user_release(control_); });
        return part != Part::Nothing;
    }

    void drag() {
        const Layout l = layout();
        const int travel = l.track_w - l.thumb_w;
        const double fraction =
            travel > 0 ? std::clamp(static_cast<double>(mouse_x_ - grab_dx_ - l.track_x) / travel,
                                    0.0, 1.0)
                       : 0.0;
        const double value = minimum() + std::round(fraction * (maximum() - minimum()));
        const auto integer = static_cast<Integer>(std::clamp(value, -32768.0, 32767.0));
        deliver([this, integer] { runtime().user_drag(control_, integer); });
    }

    // One step of the pressed part; a held track press stops once the thumb reaches the mouse.
    void step_once() {
        switch (part_) {
            case Part::LineLeft:
                scroll(ScrollAction::LineLeft);
                break;
            case Part::LineRight:
                scroll(ScrollAction::LineRight);
                break;
            case Part::PageLeft:
                if (hit(mouse_x_) == Part::PageLeft) scroll(ScrollAction::PageLeft);
                break;
            case Part::PageRight:
                if (hit(mouse_x_) == Part::PageRight) scroll(ScrollAction::PageRight);
                break;
            default:
                break;
        }
    }

    static void repeat(void* data) {
        auto* self = static_cast<ScrollBarView*>(data);
        Fl::repeat_timeout(kNextRepeat, repeat, data);
        if (self->mouse_inside_) self->step_once();
    }

    int key() {
        if (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) return 0;
        switch (Fl::event_key()) {
            case FL_Left:
            case FL_Up:
                scroll(ScrollAction::LineLeft);
                return 1;
            case FL_Right:
            case FL_Down:
                scroll(ScrollAction::LineRight);
                return 1;
            case FL_Page_Up:
                scroll(ScrollAction::PageLeft);
                return 1;
            case FL_Page_Down:
                scroll(ScrollAction::PageRight);
                return 1;
            default:
                return 0;
        }
    }

    void scroll(ScrollAction action) {
        deliver([this, action] { runtime().user_scroll(control_, action); });
    }

    void draw_pressed_arrow() {
        const Layout l = layout();
        if (!l.arrows) return;
        const bool left = part_ == Part::LineLeft;
        const int bx = left ? l.x : l.x + l.w - l.h;
        draw_box(fl_down(slider() ? slider() : FL_UP_BOX), bx, l.y, l.h, l.h, selection_color());
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        const int half = std::max(1, (l.h - 4) / 3);
        const int cx = bx + l.h / 2 + 1, cy = l.y + l.h / 2 + 1;  // pressed: one pixel down
        if (left) {
            fl_polygon(cx - half, cy, cx + half / 2 + 1, cy - half, cx + half / 2 + 1, cy + half);
        } else {
            fl_polygon(cx + half, cy, cx - half / 2 - 1, cy - half, cx - half / 2 - 1, cy + half);
        }
    }

    static constexpr double kFirstRepeat = 0.5;
    static constexpr double kNextRepeat = 0.05;

    Part part_ = Part::Nothing;
    int mouse_x_ = 0;
    bool mouse_inside_ = false;
    int grab_dx_ = 0;
};

// --- Text box -----------------------------------------------------------------------------

// Constructed before the editor and destroyed after it: the editor refers to its buffer.
struct OwnedBuffer {
    Fl_Text_Buffer text_buffer;
};

class TextBoxView : private OwnedBuffer, public Fl_Text_Editor, public View {
  public:
    TextBoxView(Control& control, const ViewContext& context, const Rect& r)
        : Fl_Text_Editor(r.x, r.y, r.w, r.h), View(control, context) {
        // Attaching the buffer measures the text font: give it ours first, so that FLTK's
        // default face is never looked up. FLTK measures by making the font current and then
        // the one that was current before: ours again, not a face that nothing shows.
        const FlFont f = font();
        textfont(f.face);
        textsize(f.size);
        fl_font(f.face, f.size);
        buffer(&text_buffer);
        OwnedBuffer::text_buffer.add_modify_callback(modified, this);
        box(sunken_box());
        color(FL_BACKGROUND2_COLOR);
        scrollbar_align(FL_ALIGN_RIGHT);
    }
    ~TextBoxView() override { OwnedBuffer::text_buffer.remove_modify_callback(modified, this); }
    Fl_Widget& widget() override { return *this; }

    int handle(int event) override {
        // Every compose sequence of the user's locale, from the first key typed here on.
        if (event == FL_FOCUS && context_.input_method != nullptr && window() != nullptr &&
            window()->shown()) {
            context_.input_method->use_full(fl_xid(window()));
        }
        return Fl_Text_Editor::handle(event);
    }

    // FLTK shows the vertical bar only once the text fills the box; a text box that has one
    // shows it always. Lines wrap at the same width either way.
    void resize(int x_, int y_, int w_, int h_) override {
        Fl_Text_Editor::resize(x_, y_, w_, h_);
        if (!vertical_bar_ || mVScrollBar->visible()) return;
        const int ix = x() + Fl::box_dx(box()), iy = y() + Fl::box_dy(box());
        const int iw = w() - Fl::box_dw(box()), ih = h() - Fl::box_dh(box());
        const int bar = scrollbar_width();
        text_area.w = std::max(0, text_area.w - bar);
        mVScrollBar->resize(ix + iw - bar, iy, bar, mHScrollBar->visible() ? ih - bar : ih);
        mVScrollBar->value(0, 1, 0, 1);
        mVScrollBar->show();
    }

    void update(Prop prop) override {
        switch (prop) {
            case Prop::Text: {
                const std::string& text = control_.string(prop);
                char* shown = OwnedBuffer::text_buffer.text();
                const bool same = text == shown;
                std::free(shown);
                if (same) return;
                setting_ = true;
                OwnedBuffer::text_buffer.text(text.c_str());
                setting_ = false;
                break;
            }
            case Prop::Font: {
                const FlFont f = font();
                textfont(f.face);
                textsize(f.size);
                redraw();
                break;
            }
            case Prop::MultiLine:
            case Prop::ScrollBars:
                layout_text();
                break;
            case Prop::BackColor:
                color(set_colour(prop).value_or(FL_BACKGROUND2_COLOR));
                redraw();
                break;
            case Prop::ForeColor:
                textcolor(set_colour(prop).value_or(FL_FOREGROUND_COLOR));
                redraw();
                break;
            default:
                View::update(prop);
        }
    }

  private:
    // ScrollBars: 0 none, 1 horizontal, 2 vertical, 3 both. Lines wrap unless there is a
    // horizontal bar to reach their ends.
    void layout_text() {
        const int bars = stored_integer(control_, Prop::ScrollBars);
        const bool multi_line = control_.has(Prop::MultiLine) && control_.boolean(Prop::MultiLine);
        const bool horizontal = bars == 1 || bars == 3;
        vertical_bar_ = bars == 2 || bars == 3;
        Fl_Align align = 0;
        if (vertical_bar_) align |= FL_ALIGN_RIGHT;
        if (horizontal) align |= FL_ALIGN_BOTTOM;
        scrollbar_align(align);
        scrollbar_width(align == 0 ? 0 : Fl::scrollbar_size());
        // The margins of FLTK's text area: three pixels on each side.
        const int wrap_at = w() - Fl::box_dw(box()) - 6 - (vertical_bar_ ? scrollbar_width() : 0);
        if (multi_line && !horizontal) {
            wrap_mode(WRAP_AT_PIXEL, std::max(1, wrap_at));
        } else {
            wrap_mode(WRAP_NONE, 0);
        }
        resize(x(), y(), w(), h());
        redraw();
    }

    static void modified(int, int, int, int, const char*, void* data) {
        auto* self = static_cast<TextBoxView*>(data);
        if (self->setting_) return;
        char* text = self->text_buffer.text();
        std::string typed(text);
        std::free(text);
        self->deliver(
            [self, &typed] { self->runtime().user_type(self->control_, std::move(typed)); });
    }

    bool setting_ = false;
    bool vertical_bar_ = false;
};

}  // namespace

View* make_view(Control& control, const ViewContext& context) {
    const Rect r = bounds_of(control, context.twips_per_pixel);
    switch (control.kind()) {
        case Kind::Frame:
            return new FrameView(control, context, r);
        case Kind::OptionButton:
            return new OptionButtonView(control, context, r);
        case Kind::CommandButton:
            return new CommandButtonView(control, context, r);
        case Kind::PictureBox:
            return new PictureBoxView(control, context, r);
        case Kind::Shape:
            return new ShapeView(control, context, r);
        case Kind::HScrollBar:
            return new ScrollBarView(control, context, r);
        case Kind::Label:
            return new LabelView(control, context, r);
        case Kind::CheckBox:
            return new CheckBoxView(control, context, r);
        case Kind::TextBox:
            return new TextBoxView(control, context, r);
        case Kind::Image:
            return new ImageView(control, context, r);
        case Kind::Form:
        case Kind::Timer:
            break;
    }
    return nullptr;
}

}  // namespace forms::fltk
