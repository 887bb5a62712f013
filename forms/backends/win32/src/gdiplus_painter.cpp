/*
 * Draws the painter's paths, text and images on a GDI+ bitmap. Drawing calls build GDI+ objects
 * and pass a closure to `blended`, which runs it straight on the surface for Over, or on a clear
 * layer that it then combines with the surface pixel by pixel. The first error stays in
 * `failure_`, and later calls then draw nothing, so a caller need not check after each one. The
 * clip lives in `graphics_`, where `save` and `restore` nest it. GDI+ must be running for as long
 * as a painter exists, which is what a GdiplusSession is for.
 */
#include "forms/win32/gdiplus_painter.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "forms/painter/geometry.h"

namespace forms::win32 {

namespace {

using painter::Path;
using Type = Path::Element::Type;

Gdiplus::Color colour_of(painter::Colour c, BYTE alpha = 255) {
    return Gdiplus::Color(alpha, c.red, c.green, c.blue);
}

// The path as GDI+ figures: arcs as chords (GDI+ measures an ellipse's angles otherwise), a
// figure that `close` ends closed, the others open.
std::unique_ptr<Gdiplus::GraphicsPath> to_gdiplus(const Path& path, painter::FillRule rule) {
    auto out = std::make_unique<Gdiplus::GraphicsPath>(
        rule == painter::FillRule::EvenOdd ? Gdiplus::FillModeAlternate : Gdiplus::FillModeWinding);
    std::vector<Gdiplus::PointF> figure;
    // StartFigure keeps AddLines from joining these points to the figure before. A lone point
    // makes no line and is dropped, such as the one a MoveTo leaves when another MoveTo follows.
    const auto flush = [&](bool closed) {
        if (figure.size() >= 2) {
            out->StartFigure();
            out->AddLines(figure.data(), static_cast<INT>(figure.size()));
            if (closed) out->CloseFigure();
        }
        figure.clear();
    };
    const auto point = [](painter::Point p) {
        return Gdiplus::PointF(static_cast<Gdiplus::REAL>(p.x), static_cast<Gdiplus::REAL>(p.y));
    };
    bool has_current = false;
    for (const Path::Element& e : path.elements()) {
        switch (e.type) {
            case Type::MoveTo:
                flush(false);
                figure.push_back(point(e.point));
                has_current = true;
                break;
            case Type::LineTo:
                figure.push_back(point(e.point));
                has_current = true;
                break;
            case Type::NewSubPath:
                flush(false);
                has_current = false;
                break;
            // MoveTo A, LineTo B, LineTo C, Close, LineTo D gives the closed figure A B C and then
            // an open line from A to D. If nothing follows the Close, the start point pushed here
            // stays alone and the last flush drops it.
            case Type::Close: {
                if (figure.empty()) break;
                const Gdiplus::PointF start = figure.front();
                flush(true);
                // Drawing goes on from the start of the closed figure, in a new one.
                figure.push_back(start);
                has_current = true;
                break;
            }
            case Type::Arc: {
                // With a current point, the arc's points go on in the same figure, so a straight
                // line joins that point to the arc's start. At the beginning, or after a
                // NewSubPath, the arc starts a figure of its own.
                if (!has_current) flush(false);
                for (const painter::Point& p : painter::arc_points(e)) figure.push_back(point(p));
                has_current = true;
                break;
            }
        }
    }
    flush(false);
    return out;
}

// The hatch's 8 x 8 tile in the colour, clear between its lines, repeated from the origin.
std::unique_ptr<Gdiplus::TextureBrush> hatch_brush(painter::Hatch hatch, painter::Colour colour) {
    Gdiplus::Bitmap tile(8, 8, PixelFormat32bppARGB);
    const std::array<std::uint8_t, 8> rows = painter::hatch_tile(hatch);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The lowest bit of a row is its leftmost pixel: a row of 0x01 colours only x = 0.
            tile.SetPixel(
                x, y, ((rows[y] >> x) & 1u) != 0 ? colour_of(colour) : Gdiplus::Color(0, 0, 0, 0));
        }
    }
    return std::make_unique<Gdiplus::TextureBrush>(&tile, Gdiplus::WrapModeTile);
}

// Adding 127 before the division rounds to the nearest value. For 200 under and 100 over,
// Difference gives 100, Multiply 20127 / 255 = 78, and Screen 300 - 78 = 222. With both channels
// in 0 to 255 the results stay in that range, so the casts lose nothing.
std::uint8_t blend_channel(painter::Blend blend, int under, int over) {
    switch (blend) {
        case painter::Blend::Over:
            return static_cast<std::uint8_t>(over);
        case painter::Blend::Difference:
            return static_cast<std::uint8_t>(std::abs(under - over));
        case painter::Blend::Multiply:
            return static_cast<std::uint8_t>((under * over + 127) / 255);
        case painter::Blend::Screen:
            return static_cast<std::uint8_t>(under + over - (under * over + 127) / 255);
    }
    return static_cast<std::uint8_t>(over);
}

// Used for the surface and for each blended layer alike, so that a shape covers the same pixels
// whichever way it is drawn.
void configure(Gdiplus::Graphics& graphics) {
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // Whole coordinates on pixel edges, as the painter's contract has them.
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighSpeed);
}

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// The painter's font as GDI+ opens it, its size the em in pixels; the face's own family when the
// named one is not installed.
std::unique_ptr<Gdiplus::Font> gdiplus_font(const painter::Font& font) {
    INT style = Gdiplus::FontStyleRegular;
    // GDI+ has only regular and bold here, so weights are split at 600: 500 is drawn regular, 600
    // and 700 bold.
    if (font.weight >= 600) style |= Gdiplus::FontStyleBold;
    if (font.italic) style |= Gdiplus::FontStyleItalic;
    if (font.underline) style |= Gdiplus::FontStyleUnderline;
    if (font.strike_out) style |= Gdiplus::FontStyleStrikeout;
    const std::wstring family = wide(font.family);
    auto made = std::make_unique<Gdiplus::Font>(
        family.c_str(), static_cast<Gdiplus::REAL>(font.size), style, Gdiplus::UnitPixel);
    if (made->GetLastStatus() != Gdiplus::Ok) {
        made = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(),
                                               static_cast<Gdiplus::REAL>(font.size), style,
                                               Gdiplus::UnitPixel);
    }
    return made;
}

// The face's ascent and descent at the font's size, in pixels.
std::pair<double, double> vertical_metrics(const Gdiplus::Font& font, double size) {
    Gdiplus::FontFamily family;
    font.GetFamily(&family);
    const INT style = font.GetStyle();
    // A family gives its metrics in design units, so they are scaled by the em. With an em of 2048
    // and an ascent of 1854, a size of 16 has an ascent of about 14.5 pixels. Without a usable em,
    // the size is split 80 to 20.
    const double em = family.GetEmHeight(style);
    if (em <= 0) return {size * 0.8, size * 0.2};
    return {size * family.GetCellAscent(style) / em, size * family.GetCellDescent(style) / em};
}

}  // namespace

GdiplusSession::GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    ready_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
}

GdiplusSession::~GdiplusSession() {
    // Only a startup that succeeded has a token to shut down.
    if (ready_) Gdiplus::GdiplusShutdown(token_);
}

// Draws on the caller's bitmap itself, which must therefore outlive the painter.
GdiplusPainter::GdiplusPainter(Gdiplus::Bitmap& surface)
    : surface_(surface), graphics_(std::make_unique<Gdiplus::Graphics>(&surface)) {
    check(graphics_->GetLastStatus(), "cannot draw on the bitmap");
    if (!failure_) configure(*graphics_);
}

GdiplusPainter::~GdiplusPainter() = default;

// Only the first failure is kept, since it names the cause and those after it may be mere
// consequences.
void GdiplusPainter::check(Gdiplus::Status status, const char* what) {
    if (status != Gdiplus::Ok && !failure_) {
        failure_ = std::string("GDI+: ") + what + " (status " + std::to_string(status) + ")";
    }
}

// `draw` gets the Graphics to use and returns its status. It must draw on that one and never on
// `graphics_`, because for blends other than Over it is a temporary layer of the surface's size,
// and drawing past it would skip the blend.
template <class Draw>
void GdiplusPainter::blended(painter::Blend blend, Draw draw) {
    if (blend == painter::Blend::Over) {
        check(draw(*graphics_), "a drawing failed");
        return;
    }
    const UINT width = surface_.GetWidth();
    const UINT height = surface_.GetHeight();
    Gdiplus::Bitmap layer(static_cast<INT>(width), static_cast<INT>(height), PixelFormat32bppARGB);
    {
        // The layer's Graphics ends with this block, so that its drawing is finished before
        // LockBits reads the pixels.
        Gdiplus::Graphics on_layer(&layer);
        configure(on_layer);
        on_layer.Clear(Gdiplus::Color(0, 0, 0, 0));
        // The new Graphics has no clip of its own; without this copy, blended drawing would spill
        // outside the painter's clip.
        Gdiplus::Region clip;
        graphics_->GetClip(&clip);
        on_layer.SetClip(&clip);
        check(draw(on_layer), "a blended drawing failed");
    }
    // A drawing that failed on the layer leaves the surface as it was.
    if (failure_) return;
    // The layer's pixels as coverage: the blend's colour where it covers, the surface elsewhere.
    const Gdiplus::Rect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    Gdiplus::BitmapData from{}, to{};
    if (layer.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &from) !=
        Gdiplus::Ok) {
        check(Gdiplus::GenericError, "cannot read a blended layer");
        return;
    }
    if (surface_.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite,
                          PixelFormat32bppARGB, &to) != Gdiplus::Ok) {
        layer.UnlockBits(&from);
        check(Gdiplus::GenericError, "cannot write a blended layer");
        return;
    }
    for (UINT y = 0; y < height; ++y) {
        // Strides are signed, and negative when a bitmap is stored bottom up. The row is cast to a
        // signed type so that the product keeps its sign.
        const auto* src = reinterpret_cast<const std::uint32_t*>(
            static_cast<const BYTE*>(from.Scan0) + static_cast<INT>(y) * from.Stride);
        auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(to.Scan0) +
                                                     static_cast<INT>(y) * to.Stride);
        for (UINT x = 0; x < width; ++x) {
            const std::uint32_t s = src[x];
            // The layer's colours are not premultiplied, so alpha is pure coverage and the
            // channels hold the full ink. An edge pixel half covered, a = 128, with 200 under and
            // a blended value of 78, becomes (200 * 127 + 78 * 128 + 127) / 255 = 139. The surface
            // keeps its own alpha.
            const int a = static_cast<int>(s >> 24);
            if (a == 0) continue;
            const std::uint32_t d = dst[x];
            std::uint32_t out = d & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const int under = static_cast<int>((d >> shift) & 0xFF);
                const int over = blend_channel(blend, under, static_cast<int>((s >> shift) & 0xFF));
                const int mixed = (under * (255 - a) + over * a + 127) / 255;
                out |= static_cast<std::uint32_t>(mixed) << shift;
            }
            dst[x] = out;
        }
    }
    surface_.UnlockBits(&to);
    layer.UnlockBits(&from);
}

void GdiplusPainter::fill(const Path& path, painter::FillRule rule, const painter::Brush& brush) {
    if (failure_ || path.empty()) return;
    const auto figures = to_gdiplus(path, rule);
    if (brush.hatch) {
        // The background goes down first, with its own blend, and the hatch's lines over it with
        // the ink's. Without a background the gaps between the lines show what was there.
        if (brush.background) {
            Gdiplus::SolidBrush under(colour_of(brush.background->colour));
            blended(brush.background->blend,
                    [&](Gdiplus::Graphics& g) { return g.FillPath(&under, figures.get()); });
        }
        const auto lines = hatch_brush(*brush.hatch, brush.ink.colour);
        blended(brush.ink.blend,
                [&](Gdiplus::Graphics& g) { return g.FillPath(lines.get(), figures.get()); });
        return;
    }
    Gdiplus::SolidBrush solid(colour_of(brush.ink.colour));
    blended(brush.ink.blend,
            [&](Gdiplus::Graphics& g) { return g.FillPath(&solid, figures.get()); });
}

void GdiplusPainter::stroke(const Path& path, const painter::Pen& pen) {
    if (failure_ || path.empty()) return;
    const auto figures = to_gdiplus(path, painter::FillRule::Winding);
    Gdiplus::Pen line(colour_of(pen.ink.colour), static_cast<Gdiplus::REAL>(pen.width));
    const Gdiplus::LineCap cap = pen.cap == painter::LineCap::Round    ? Gdiplus::LineCapRound
                                 : pen.cap == painter::LineCap::Square ? Gdiplus::LineCapSquare
                                                                       : Gdiplus::LineCapFlat;
    // GDI+ has no square cap for dashes, so a square pen gets square ends on the line as a whole
    // and flat ones on the dashes within it.
    line.SetLineCap(
        cap, cap,
        pen.cap == painter::LineCap::Round ? Gdiplus::DashCapRound : Gdiplus::DashCapFlat);
    line.SetLineJoin(pen.join == painter::LineJoin::Round   ? Gdiplus::LineJoinRound
                     : pen.join == painter::LineJoin::Bevel ? Gdiplus::LineJoinBevel
                                                            : Gdiplus::LineJoinMiter);
    // Ten half-widths, as GDI+ measures mitres in whole widths.
    line.SetMiterLimit(5);
    if (!pen.dashes.empty() && pen.width > 0) {
        // GDI+ measures dashes in widths of the pen.
        std::vector<Gdiplus::REAL> dashes;
        // A dash of 6 with a pen 2 wide becomes 3. GDI+ refuses dashes of no length, so 0 is
        // raised to a thousandth of a pixel.
        for (double length : pen.dashes) {
            dashes.push_back(static_cast<Gdiplus::REAL>(std::max(length, 1e-3) / pen.width));
        }
        if (dashes.size() % 2 != 0) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        line.SetDashPattern(dashes.data(), static_cast<INT>(dashes.size()));
    }
    blended(pen.ink.blend, [&](Gdiplus::Graphics& g) { return g.DrawPath(&line, figures.get()); });
}

void GdiplusPainter::paint(const painter::Ink& ink) {
    if (failure_) return;
    Gdiplus::SolidBrush solid(colour_of(ink.colour));
    const Gdiplus::Rect all(0, 0, static_cast<INT>(surface_.GetWidth()),
                            static_cast<INT>(surface_.GetHeight()));
    // Subject to the clip like any other drawing, so it covers the whole surface only while
    // nothing is clipped.
    blended(ink.blend, [&](Gdiplus::Graphics& g) { return g.FillRectangle(&solid, all); });
}

void GdiplusPainter::clip(const Path& path, painter::FillRule rule) {
    if (failure_) return;
    const auto figures = to_gdiplus(path, rule);
    // Intersecting can only narrow the clip; to widen it again, `save` before and `restore` after.
    check(graphics_->SetClip(figures.get(), Gdiplus::CombineModeIntersect), "cannot clip");
}

void GdiplusPainter::save() {
    if (!failure_) saved_.push_back(graphics_->Save());
}

void GdiplusPainter::restore() {
    // With no matching `save` there is no state to go back to, and the call does nothing.
    if (failure_ || saved_.empty()) return;
    check(graphics_->Restore(saved_.back()), "cannot restore the clip");
    saved_.pop_back();
}

std::optional<painter::TextExtent> GdiplusPainter::measure(std::string_view utf8,
                                                           const painter::Font& font) {
    if (failure_) return std::nullopt;
    const auto face = gdiplus_font(font);
    const std::wstring text = wide(utf8);
    Gdiplus::RectF bounds;
    // The typographic format leaves out the margins that GDI+ otherwise adds around a string, so
    // measured widths match where `text` draws. Stretch widens the text only along the baseline
    // and leaves ascent and descent alone.
    const Gdiplus::StringFormat* format = Gdiplus::StringFormat::GenericTypographic();
    graphics_->MeasureString(text.c_str(), static_cast<INT>(text.size()), face.get(),
                             Gdiplus::PointF(0, 0), format, &bounds);
    const auto [ascent, descent] = vertical_metrics(*face, font.size);
    return painter::TextExtent{std::max(0.0, bounds.Width * font.stretch), ascent, descent};
}

void GdiplusPainter::text(const painter::Text& text, const painter::Font& font,
                          const painter::Ink& ink) {
    if (failure_ || text.utf8.empty()) return;
    const auto face = gdiplus_font(font);
    const auto [ascent, descent] = vertical_metrics(*face, font.size);
    (void)descent;
    const Gdiplus::StringFormat* format = Gdiplus::StringFormat::GenericTypographic();
    Gdiplus::SolidBrush brush(colour_of(ink.colour));
    const std::wstring all = wide(text.utf8);
    blended(ink.blend, [&](Gdiplus::Graphics& g) {
        // The state is put back before the closure returns, as `g` may be `graphics_` itself and
        // the transform would otherwise carry over to later drawings.
        const Gdiplus::GraphicsState state = g.Save();
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        // The baseline from the origin, turned anticlockwise on the screen, the glyphs
        // stretched along it.
        g.TranslateTransform(static_cast<Gdiplus::REAL>(text.origin.x),
                             static_cast<Gdiplus::REAL>(text.origin.y));
        // GDI+ turns clockwise in degrees, while the angle is anticlockwise in radians: pi / 2
        // becomes -90, and the text runs up the screen.
        g.RotateTransform(static_cast<Gdiplus::REAL>(-text.angle * 180 / 3.14159265358979323846));
        g.ScaleTransform(static_cast<Gdiplus::REAL>(font.stretch), 1);
        Gdiplus::Status status = Gdiplus::Ok;
        // DrawString places the top of the character cell, but the origin is on the baseline, so
        // the text starts one ascent higher.
        const auto top = static_cast<Gdiplus::REAL>(-ascent);
        if (text.advances.empty()) {
            status = g.DrawString(all.c_str(), static_cast<INT>(all.size()), face.get(),
                                  Gdiplus::PointF(0, top), format, &brush);
        } else {
            // Each character at its own place along the baseline; those past the advances
            // given follow at the face's own widths.
            double along = 0;
            std::size_t index = 0;
            for (std::size_t i = 0; i < all.size() && status == Gdiplus::Ok; ++i) {
                // A surrogate pair is drawn whole and takes one advance: `i` steps over UTF-16
                // units, `index` over characters.
                const bool pair = all[i] >= 0xD800 && all[i] < 0xDC00 && i + 1 < all.size();
                const INT length = pair ? 2 : 1;
                // `along` is in stretched pixels, and the scale above multiplies x again. At 30
                // along with a stretch of 1.5, x is 20 and lands at 30.
                const auto x = static_cast<Gdiplus::REAL>(along / font.stretch);
                status = g.DrawString(&all[i], length, face.get(), Gdiplus::PointF(x, top), format,
                                      &brush);
                if (index < text.advances.size()) {
                    along += text.advances[index];
                } else {
                    Gdiplus::RectF bounds;
                    g.MeasureString(&all[i], length, face.get(), Gdiplus::PointF(0, 0), format,
                                    &bounds);
                    along += bounds.Width * font.stretch;
                }
                ++index;
                if (pair) ++i;
            }
        }
        g.Restore(state);
        return status;
    });
}

// Returns true on every path; a failure shows only in `failure_`.
bool GdiplusPainter::image(const painter::Image& image, double x, double y, double width,
                           double height, painter::Blend blend) {
    if (failure_) return true;
    // The pixels are read row after row with no padding, so fewer than width times height of them
    // would be read past their end.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
        return true;  // nothing to draw
    }
    Gdiplus::Bitmap bitmap(image.width, image.height, PixelFormat32bppARGB);
    const Gdiplus::Rect all(0, 0, image.width, image.height);
    Gdiplus::BitmapData data{};
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) !=
        Gdiplus::Ok) {
        check(Gdiplus::GenericError, "cannot fill an image");
        return true;
    }
    for (int row = 0; row < image.height; ++row) {
        auto* out =
            reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(data.Scan0) + row * data.Stride);
        for (int column = 0; column < image.width; ++column) {
            out[column] = image.pixels[static_cast<std::size_t>(row) * image.width + column];
        }
    }
    bitmap.UnlockBits(&data);
    // A negative side mirrors the picture on that axis: GDI+ draws a destination of negative
    // extent mirrored, from its far edge.
    const Gdiplus::RectF target(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                                static_cast<Gdiplus::REAL>(width),
                                static_cast<Gdiplus::REAL>(height));
    blended(blend, [&](Gdiplus::Graphics& g) {
        const Gdiplus::GraphicsState state = g.Save();
        // Enlarged pixels stay sharp squares instead of being smoothed into each other.
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        // For x = 100 and a width of -40, the origin moves to 60, the axis is flipped, and the
        // second shift of -40 brings the picture back into view: its column 0 lands at 100 and its
        // far side at 60. With positive sides only the move to x and y remains.
        g.TranslateTransform(target.X + (target.Width < 0 ? target.Width : 0),
                             target.Y + (target.Height < 0 ? target.Height : 0));
        g.ScaleTransform(target.Width < 0 ? -1.0f : 1.0f, target.Height < 0 ? -1.0f : 1.0f);
        const Gdiplus::REAL w = std::abs(target.Width);
        const Gdiplus::REAL h = std::abs(target.Height);
        g.TranslateTransform(target.Width < 0 ? -w : 0, target.Height < 0 ? -h : 0);
        const Gdiplus::Status status = g.DrawImage(
            &bitmap, Gdiplus::RectF(0, 0, w, h), 0, 0, static_cast<Gdiplus::REAL>(image.width),
            static_cast<Gdiplus::REAL>(image.height), Gdiplus::UnitPixel);
        g.Restore(state);
        return status;
    });
    return true;
}

}  // namespace forms::win32
