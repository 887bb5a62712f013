// Bitmap records and pattern brushes: the raster operation as an ink, the source sampled only
// where the destination shows, and patterns tiled from the device origin.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "player_state.h"

namespace forms::metafile::playback {

// Paints one bitmap record in stages: the raster operation becomes an ink, the two destination
// corners become a device box, and the ink's source picks the route. Brush and solid inks fill the
// box and need no bitmap; a bitmap goes through sample and then to the painter as an image. The
// box is charged before any drawing and the source reads are charged after sampling, and a refusal
// of either ends the record unpainted.
void Player::on(const BitmapRecord& r) {
    const auto op = bitmap_ink(r.raster_op);
    if (!op) {
        report(record_->offset, "raster operation " + hex(r.raster_op) + " is drawn as " +
                                    (r.bitmap ? "SRCCOPY" : "PATCOPY"));
    }
    // An unknown operation falls back to a source the record can supply, so the missing-bitmap
    // report further down is reached only by a known operation.
    const BitmapInk ink =
        op.value_or(BitmapInk{r.bitmap ? BitmapInk::Source::Bitmap : BitmapInk::Source::Brush});
    if (ink.source == BitmapInk::Source::Nothing) return;
    // The destination in device pixels, its sides signed: a negative one mirrors.
    DPoint a = device(r.dest.x, r.dest.y);
    // The far corner is added up in double, so a large position plus a large size cannot overflow
    // an integer.
    DPoint b = device(static_cast<double>(r.dest.x) + r.dest_size.width,
                      static_cast<double>(r.dest.y) + r.dest_size.height);
    // A right-to-left layout mirrors bitmaps with everything else unless told to keep them.
    if (right_to_left() && (state_.layout & kLayoutBitmapOrientationPreserved) != 0) {
        // Only the direction changes: the box below sorts its corners and stays the same, while
        // axis sees the sign of b.x - a.x flip and walks the source columns the other way.
        std::swap(a.x, b.x);
    }
    // The box is sorted for charging and filling; a and b stay unsorted because sample reads the
    // mirroring from their order.
    const Box box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (!charge(box)) return;
    paint::Path area;
    area.rectangle(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    if (ink.source != BitmapInk::Source::Bitmap) {
        clipped([&] {
            if (ink.source == BitmapInk::Source::Brush) {
                // The area is the same rectangle whatever the callback's other two arguments are,
                // so they are ignored.
                fill([&](paint::Path& path, bool, double) { path = area; }, box);
                return;
            }
            const paint::Colour c = ink.source == BitmapInk::Source::Black
                                        ? paint::Colour{0, 0, 0}
                                        : paint::Colour{255, 255, 255};
            painter_.fill(area, paint::FillRule::Winding,
                          paint::Brush{.ink = paint::Ink{c, ink.blend}});
        });
        return;
    }
    if (!r.bitmap) {
        report(record_->offset, "the operation needs a bitmap and the record has none");
        return;
    }
    // A table of palette indices was read as greys of the index: the selected palette's
    // entries for them.
    std::optional<Dib> through_palette;
    if (r.bitmap->palette_indices && state_.palette) {
        // The recolouring works on a copy, which leaves the record's own bitmap as it was read.
        through_palette = *r.bitmap;
        for (auto& p : through_palette->pixels) {
            // A grey holds its index in every channel, so the low byte is enough: 0xFF050505 looks
            // up entry 5.
            p = 0xFF000000u |
                argb_of(resolved(Colour{static_cast<std::uint8_t>(p & 0xFF), 0, 0, 1}));
        }
    } else if (r.bitmap->palette_indices) {
        report(record_->offset,
               "the bitmap's colours are palette indices and no palette is "
               "selected; drawn as greys");
    }
    const Dib& dib = through_palette ? *through_palette : *r.bitmap;
    const int sw = std::abs(r.source_size.width);
    const int sh = std::abs(r.source_size.height);
    if (!told_outside_ && (r.source.x < 0 || r.source.y < 0 || r.source.x + sw > dib.width ||
                           r.source.y + sh > dib.height)) {
        told_outside_ = true;
        report(record_->offset, "the source rectangle of " + std::to_string(sw) + " x " +
                                    std::to_string(sh) + " at (" + std::to_string(r.source.x) +
                                    ", " + std::to_string(r.source.y) +
                                    ") reaches outside the bitmap of " + std::to_string(dib.width) +
                                    " x " + std::to_string(dib.height) + "; it is black there");
    }
    // Nothing comes back when either axis is empty, through a zero source size, a flat destination
    // or a box wholly off the device.
    auto sampled = sample(dib, r.source, r.source_size, a, b);
    if (!sampled) return;
    if (r.monochrome) {
        // Black is the text colour, white the background, and a reduction's greys between.
        const Colour ink = resolved(state_.text_colour), paper = resolved(state_.bk_colour);
        // Adding 127 before dividing by 255 rounds to nearest, and the ends are exact: t = 0 gives
        // from, t = 255 gives to. From 0 to 200 at t = 128 is (25600 + 127) / 255 = 100.
        const auto mix = [](std::uint8_t from, std::uint8_t to, std::uint32_t t) {
            return (from * (255 - t) + to * t + 127) / 255;
        };
        for (auto& p : sampled->pixels) {
            const std::uint32_t t = p & 0xFF;
            p = 0xFF000000u | (mix(ink.red, paper.red, t) << 16) |
                (mix(ink.green, paper.green, t) << 8) | mix(ink.blue, paper.blue, t);
        }
    }
    if (!charge_reads(sampled->reads)) return;
    clipped([&] {
        if (!painter_.image(paint::Image{sampled->width, sampled->height, sampled->pixels},
                            sampled->x, sampled->y, sampled->device_width, sampled->device_height,
                            ink.blend)) {
            // Each refused image is counted as skipped, but the report is made once; fill_pattern
            // shares the flag.
            skip(record_->function);
            if (!told_no_images_) report(record_->offset, "the painter draws no images");
            told_no_images_ = true;
        }
    });
}

// Maps one axis of the source onto the device, with start and length in source pixels and a and b
// the device edges. Each output entry is a run of source pixels, first and count, and from and to
// give the device span that all entries share equally. Enlarging makes one entry per source pixel
// and leaves the scaling to the painter; reducing makes about one per device pixel.
std::optional<Player::Axis> Player::axis(int start, int length, double a, double b, double limit) {
    const int n = std::abs(length);
    if (n == 0 || !(a != b)) return std::nullopt;
    const double lo = std::max(std::min(a, b), 0.0);
    const double hi = std::min(std::max(a, b), limit);
    // Written as a negation so that a NaN edge is turned away along with a span outside the
    // device.
    if (!(hi > lo)) return std::nullopt;
    const double scale = (b - a) / n;  // device pixels a source pixel, signed
    const auto source_at = [&](double x) { return (x - a) / scale; };
    Axis out;
    // The span is widened to whole source pixels so that each keeps its full device width. With a
    // = -5, b = 35, n = 4 and limit 20, the scale is 10, the visible source is 0.5 to 2.5, and
    // entries 0 to 2 cover -5 to 25.
    if (std::abs(scale) >= 1) {
        const double u0 = std::min(source_at(lo), source_at(hi));
        const double u1 = std::max(source_at(lo), source_at(hi));
        const int j0 = std::clamp(static_cast<int>(std::floor(u0)), 0, n);
        const int j1 = std::clamp(static_cast<int>(std::ceil(u1)), 0, n);
        if (j1 <= j0) return std::nullopt;
        const double x0 = a + scale * j0;
        const double x1 = a + scale * j1;
        out.from = std::min(x0, x1);
        out.to = std::max(x0, x1);
        for (int k = 0; k < j1 - j0; ++k) {
            // Entries run in rising device order, so a mirrored axis lists its source backwards: a
            // = 30, b = 0, n = 3 gives start + 2, start + 1, start.
            out.first.push_back(start + (scale > 0 ? j0 + k : j1 - 1 - k));
            out.count.push_back(1);
        }
        return out;
    }
    // The small allowance keeps rounding noise from adding a column: a width of 100.0000000001
    // stays at 100. The count follows the visible span, so it is bounded by the device and not by
    // the source.
    const int columns = std::max(1, static_cast<int>(std::ceil(hi - lo - 1e-9)));
    out.from = lo;
    out.to = hi;
    for (int k = 0; k < columns; ++k) {
        const double x0 = lo + (hi - lo) * k / columns;
        const double x1 = lo + (hi - lo) * (k + 1) / columns;
        // Runs take in every source pixel they touch, so neighbours may overlap. Ten source pixels
        // over 0 to 4 give 0 to 2.5 for the first column, pixels 0 to 2, and 2.5 to 5 for the
        // second, pixels 2 to 4.
        const double u0 = std::clamp(std::min(source_at(x0), source_at(x1)), 0.0, double(n));
        const double u1 = std::clamp(std::max(source_at(x0), source_at(x1)), 0.0, double(n));
        const int j0 = std::min(static_cast<int>(std::floor(u0)), n - 1);
        // At least one pixel per run, since sample divides by the number of samples.
        const int j1 = std::max(static_cast<int>(std::ceil(u1)), j0 + 1);
        out.first.push_back(start + j0);
        out.count.push_back(j1 - j0);
    }
    return out;
}

// Builds the image to paint from the runs axis gives for columns and rows, combining each run's
// samples as the stretch mode asks. It also counts its pixel reads, which the caller charges.
std::optional<Player::Sampled> Player::sample(const Dib& dib, Point at, Size size, DPoint a,
                                              DPoint b) const {
    const int h = std::abs(size.height);
    // A bottom-up bitmap measures the source rectangle from its lower edge, while the rows are
    // indexed from the top: height 10, y 2 and h 3 start at row 5.
    const int top = dib.bottom_up ? dib.height - at.y - h : at.y;
    const auto columns = axis(at.x, size.width, a.x, b.x, width_);
    const auto rows = axis(top, size.height, a.y, b.y, height_);
    if (!columns || !rows) return std::nullopt;
    Sampled out;
    out.width = static_cast<int>(columns->first.size());
    out.height = static_cast<int>(rows->first.size());
    out.x = columns->from;
    out.y = rows->from;
    out.device_width = columns->to - columns->from;
    out.device_height = rows->to - rows->from;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    const auto mode = state_.stretch_mode;
    const int most = mode == StretchMode::ColorOnColor ? 1 : kMostSamples;
    const auto picks = [most](int first, int count, std::array<int, kMostSamples>& into) {
        const int n = std::min(count, most);
        // Takes the middle of each of n equal parts. A run no longer than the limit yields each
        // pixel once; four picks from ten give offsets 1, 3, 6 and 8, and a single pick from three
        // gives 1.
        for (int i = 0; i < n; ++i) into[i] = first + (count * (2 * i + 1)) / (2 * n);
        return n;
    };
    const auto at_pixel = [&](int x, int y) -> std::uint32_t {
        // The source rectangle may reach past the bitmap, so this check guards the read as well as
        // supplying the black.
        if (x < 0 || x >= dib.width || y < 0 || y >= dib.height) return 0xFF000000u;
        return dib.pixels[static_cast<std::size_t>(y) * dib.width + x];
    };
    std::array<int, kMostSamples> xs{}, ys{};
    for (int row = 0; row < out.height; ++row) {
        const int ny = picks(rows->first[row], rows->count[row], ys);
        for (int column = 0; column < out.width; ++column) {
            if (ny == 1 && columns->count[column] == 1) {  // a pixel of its own: no combining
                out.pixels[static_cast<std::size_t>(row) * out.width + column] =
                    at_pixel(columns->first[column], ys[0]);
                ++out.reads;
                continue;
            }
            const int nx = picks(columns->first[column], columns->count[column], xs);
            // The starting values leave the first sample unchanged: all ones for the AND, zero for
            // the OR. With black and white samples, AND lets black win and OR lets white win.
            std::uint32_t both = 0xFFFFFFFFu, either = 0;
            std::uint32_t red = 0, green = 0, blue = 0;
            for (int j = 0; j < ny; ++j) {
                for (int i = 0; i < nx; ++i) {
                    const std::uint32_t p = at_pixel(xs[i], ys[j]);
                    both &= p;
                    either |= p;
                    red += (p >> 16) & 0xFF;
                    green += (p >> 8) & 0xFF;
                    blue += p & 0xFF;
                }
            }
            const auto n = static_cast<std::uint32_t>(nx * ny);
            out.reads += n;
            std::uint32_t pixel = 0;
            switch (mode) {
                case StretchMode::BlackOnWhite:
                    pixel = both;
                    break;
                case StretchMode::WhiteOnBlack:
                    pixel = either;
                    break;
                default:  // an average; one sample under colour-on-colour
                    pixel = 0xFF000000u | ((red / n) << 16) | ((green / n) << 8) | (blue / n);
                    break;
            }
            out.pixels[static_cast<std::size_t>(row) * out.width + column] = pixel;
        }
    }
    return out;
}

// Tiles the pattern into a raster the size of the visible box, then paints it through the path as
// a clip. The caller must have a pattern selected, as it is dereferenced unchecked.
void Player::fill_pattern(const paint::Path& path, paint::FillRule rule, Box box) {
    const Dib& dib = *state_.pattern;
    // Edges go outward to whole pixels so that one raster pixel covers one device pixel; the clip
    // trims the excess. Holding them at zero or above also keeps the remainders below from going
    // negative.
    const double x0 = std::floor(std::max(box.x0, 0.0));
    const double y0 = std::floor(std::max(box.y0, 0.0));
    const double x1 = std::ceil(std::min(box.x1, width_));
    const double y1 = std::ceil(std::min(box.y1, height_));
    // An empty bitmap must stop here, before its sizes are used as divisors.
    if (!(x1 > x0 && y1 > y0) || dib.width <= 0 || dib.height <= 0) return;
    const int w = static_cast<int>(x1 - x0);
    const int h = static_cast<int>(y1 - y0);
    std::vector<std::uint32_t> tiled(static_cast<std::size_t>(w) * h);
    const std::uint32_t ink = argb_of(resolved(state_.text_colour));
    const std::uint32_t paper = argb_of(resolved(state_.bk_colour));
    // A table of palette indices was read as greys of the index: the selected palette's
    // entries for them, as the brush fills.
    const bool through_palette = dib.palette_indices && state_.palette;
    if (dib.palette_indices && !state_.palette && !told_pattern_greys_) {
        told_pattern_greys_ = true;
        report(record_->offset,
               "the pattern's colours are palette indices and no palette is selected; drawn as "
               "greys");
    }
    for (int y = 0; y < h; ++y) {
        // Counting from the device origin, not from the box, makes separate fills join without a
        // seam: with height 8, a box starting at y0 = 13 begins on pattern row 5.
        const int sy = (static_cast<int>(y0) + y) % dib.height;
        for (int x = 0; x < w; ++x) {
            const int sx = (static_cast<int>(x0) + x) % dib.width;
            std::uint32_t p = dib.pixels[static_cast<std::size_t>(sy) * dib.width + sx];
            if (state_.pattern_monochrome) {
                // Only the colour bits are compared, so the top byte does not matter. This case
                // comes before the palette lookup and wins over it.
                p = (p & 0xFFFFFF) == 0 ? ink : paper;
            } else if (through_palette) {
                p = argb_of(resolved(Colour{static_cast<std::uint8_t>(p & 0xFF), 0, 0, 1}));
            }
            tiled[static_cast<std::size_t>(y) * w + x] = p;
        }
    }
    // The clip must not outlast this fill, so it sits between save and restore, which also runs
    // when the image is refused.
    painter_.save();
    painter_.clip(path, rule);
    if (!painter_.image(paint::Image{w, h, tiled}, x0, y0, w, h, paint::Blend::Over)) {
        if (!told_no_images_) report(record_->offset, "the painter draws no images");
        told_no_images_ = true;
    }
    painter_.restore();
}

}  // namespace forms::metafile::playback
