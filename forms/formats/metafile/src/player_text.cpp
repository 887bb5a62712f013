// Text records: the font chosen and sized, the string read in its character set, placed by
// the alignment, spaced by the record's advances or the face's own, and drawn.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "forms/metafile/text.h"
#include "forms/typeface/typeface.h"
#include "player_state.h"

namespace forms::metafile::playback {

// Sizes the font in pixels from the logical height. A negative height is the em itself, so -12 at
// a vertical scale of 2 gives 24; a positive one is the cell, ascent plus descent; 0 gives 16. sx
// and sy must come in unsigned, since a negative scale would turn the size negative. Only a failed
// measure under a positive height gives nullopt; the other heights return a font whether or not
// the painter can measure text.
std::optional<paint::Font> choose_font(const LogFont& f, double sx, double sy,
                                       paint::Painter& painter, double largest) {
    paint::Font font;
    font.family = typeface::installed_family(f.face_name.empty() ? "Arial" : f.face_name);
    font.weight = f.weight == 0 ? 400 : std::clamp<int>(f.weight, 1, 1000);
    font.italic = f.italic != 0;
    font.underline = f.underline != 0;
    font.strike_out = f.strike_out != 0;
    constexpr double kDefaultEm = 16;  // a height of 0: the face's usual size on screen
    if (f.height == 0) {
        font.size = kDefaultEm;
    } else if (f.height < 0) {
        font.size = -static_cast<double>(f.height) * sy;
    } else {
        // The face's cell is known only by measuring, so it is measured at an em of 16 and scaled
        // in proportion: if that cell is 14 + 4 = 18 high, a height of 36 at a scale of 1 gives 36
        // * 16 / 18 = 32.
        font.size = kDefaultEm;
        const auto cell = painter.measure("X", font);
        // A cell of no height cannot be divided by, so the font then keeps its trial size and
        // takes neither the cap nor the stretch.
        if (!cell || cell->ascent + cell->descent <= 0)
            return cell ? std::optional(font) : std::nullopt;
        font.size = f.height * sy * kDefaultEm / (cell->ascent + cell->descent);
    }
    // Capped before the width is handled, because the letters are measured at the final size and
    // the stretch is relative to it.
    font.size = std::min(font.size, largest);
    if (f.width > 0) {
        // The width is the average character's; the face's own average is its letters'.
        constexpr std::string_view kLetters =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        if (const auto letters = painter.measure(kLetters, font); letters && letters->width > 0) {
            const double average = letters->width / kLetters.size();
            // With letters averaging 8 pixels, a width of 10 at a scale of 1 stretches the face by
            // 1.25.
            font.stretch = std::clamp(f.width * sx / average, 0.05, 20.0);
        }
    }
    return font;
}

std::optional<paint::Font> Player::font_for(const LogFont& logical) {
    LogFont f = logical;
    // With this in place, choose_font's own 16 pixels are reached only if default_font_height_ is
    // 0 too.
    if (f.height == 0) f.height = default_font_height_;
    return choose_font(f, std::abs(x_scale()), std::abs(y_scale()), painter_,
                       4 * (width_ + height_) + 64);
}

void Player::text(Point origin, const std::vector<std::uint8_t>& bytes,
                  const std::vector<std::int16_t>& dx, std::uint16_t options,
                  const std::optional<Rect>& rect) {
    if (!options_.draw_text) {
        skip(record_->function);
        return;
    }
    const LogFont logical = state_.font.value_or(LogFont{});
    const auto font = font_for(logical);
    // Measuring an empty string asks whether the painter can handle text at all. Each such record
    // goes to skip, but the report is made once.
    if (!font || !painter_.measure("", *font)) {
        skip(record_->function);
        if (!told_no_text_) report(record_->offset, "the painter draws no text; skipped");
        told_no_text_ = true;
        return;
    }
    // A line longer than any screen shows is cut, so that a hostile one costs no more.
    constexpr std::size_t kMaxTextBytes = 4096;
    if (bytes.size() > kMaxTextBytes) {
        report(record_->offset, "a text of " + std::to_string(bytes.size()) +
                                    " bytes is drawn to its first " +
                                    std::to_string(kMaxTextBytes));
    }
    const DecodedText decoded = decode_text(
        std::span(bytes).first(std::min(bytes.size(), kMaxTextBytes)), logical.char_set);
    if (!decoded.known_set && !told_charset_.contains(logical.char_set)) {
        told_charset_.insert(logical.char_set);
        report(record_->offset,
               "character set " + std::to_string(logical.char_set) + " is read as Windows-1252");
    }
    std::string utf8;
    for (const auto& c : decoded.chars) utf8 += c.utf8;
    const auto extent = painter_.measure(utf8, *font);
    if (!extent) return;

    // Advances along the baseline in pixels: the record's, else the face's with the extra
    // spacing and the justification's share at each space.
    const double sx = std::abs(x_scale());
    // Stays empty when the record has no advances and no extra spacing applies; the width is then
    // the measured extent's. Otherwise it holds one entry per decoded character, not per byte.
    std::vector<double> advances;
    const bool spaced =
        state_.char_extra != 0 || (state_.break_count > 0 && state_.break_extra != 0);
    std::map<std::string, double> widths;  // each character measured once
    const auto own_width = [&](const std::string& c) {
        auto [width, fresh] = widths.try_emplace(c, 0.0);
        if (fresh) {
            const auto one = painter_.measure(c, *font);
            width->second = one ? one->width : 0;
        }
        return width->second;
    };
    // The record's own advances win: the extra spacing and the justification are left out when
    // there are any.
    if (!dx.empty()) {
        const std::size_t drawn =
            decoded.chars.empty() ? 0 : decoded.chars.back().first + decoded.chars.back().length;
        if (dx.size() < drawn) {
            report(record_->offset, "the record has " + std::to_string(dx.size()) +
                                        " advances for " + std::to_string(drawn) +
                                        " bytes; the rest take the face's own");
        }
        for (const auto& c : decoded.chars) {
            // Advances are indexed by byte, so a two-byte character at byte 2 needs entries 2 and
            // 3 and takes their sum. With only three entries it falls back to the face's width,
            // which is already in pixels and is not scaled.
            if (c.first + c.length > dx.size()) {
                advances.push_back(own_width(c.utf8));
                continue;
            }
            double advance = 0;
            for (std::size_t k = c.first; k < c.first + c.length; ++k) advance += dx[k];
            advances.push_back(advance * sx);
        }
    } else if (spaced) {
        const double per_break =
            state_.break_count > 0 ? state_.break_extra / state_.break_count : 0;
        for (const auto& c : decoded.chars) {
            // The measured width is in pixels but the extra spacing is in logical units, so only
            // the extra is scaled.
            double advance = own_width(c.utf8) + state_.char_extra * sx;
            if (c.utf8 == " ") advance += per_break * sx;
            advances.push_back(advance);
        }
    }
    double width = extent->width;
    if (!advances.empty()) {
        width = 0;
        for (const double a : advances) width += a;
    }

    // The reference point, and the baseline's start from it as the alignment says.
    const bool update_cp = (state_.text_align & kAlignUpdateCp) != 0;
    const DPoint reference =
        update_cp ? device(state_.position_x, state_.position_y) : device(origin.x, origin.y);
    // The escapement is in tenths of a degree, counterclockwise, while device y grows downwards,
    // hence the minus in along. At 900 the text runs up the screen: along is (0, -1) and down,
    // from the top of the letters to their foot, is (1, 0).
    const double angle = logical.escapement / 10.0 * kPi / 180;
    const DPoint along{std::cos(angle), -std::sin(angle)};
    const DPoint down{std::sin(angle), std::cos(angle)};
    // Right to left, a text's left reference point is its right end, and so on.
    std::uint16_t horizontal = state_.text_align & kAlignHorizontal;
    if (right_to_left() && horizontal != kAlignCentre) {
        horizontal = horizontal == kAlignRight ? 0 : kAlignRight;
    }
    double shift = 0;
    switch (horizontal) {
        case kAlignRight:
            shift = -width;
            break;
        case kAlignCentre:
            shift = -width / 2;
            break;
        default:
            break;
    }
    // How far the baseline lies below the reference point, measured across the text. With an
    // ascent of 12 and a descent of 4, top alignment gives 12, bottom -4 and baseline 0.
    double drop = 0;
    switch (state_.text_align & kAlignVertical) {
        case kAlignBaseline:
            break;
        case kAlignBottom:
            drop = -extent->descent;
            break;
        default:
            drop = extent->ascent;
            break;
    }
    const DPoint start{reference.x + along.x * shift + down.x * drop,
                       reference.y + along.y * shift + down.y * drop};
    if (update_cp) {
        // The current position moves to the text's end, a right-aligned text's end being its
        // start; a centred text leaves it. Back in logical units by the signed scales, so a
        // mirrored axis moves it the way the text went on screen.
        double moved = 0;
        switch (horizontal) {
            case kAlignRight:
                moved = -width;
                break;
            case kAlignCentre:
                break;
            default:
                moved = width;
                break;
        }
        // Done before the budget is asked, so a text that is refused still moves the position for
        // the records after it. Running straight up with a width of 50 and a y scale of 0.5,
        // position_y changes by -100.
        state_.position_x += along.x * moved / x_scale();
        state_.position_y += along.y * moved / y_scale();
    }

    // The box the text covers, corners in turn, for the budget and the background.
    const auto corner = [&](double a, double d) {
        return DPoint{start.x + along.x * a + down.x * d, start.y + along.y * a + down.y * d};
    };
    const std::array corners{corner(0, -extent->ascent), corner(width, -extent->ascent),
                             corner(width, extent->descent), corner(0, extent->descent)};
    // Starts inside out, so that the first corner replaces both ends; a turned text gets the
    // upright box round its four corners.
    Box box{kCoordinateLimit, kCoordinateLimit, -kCoordinateLimit, -kCoordinateLimit};
    for (const DPoint p : corners) {
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
               std::max(box.y1, p.y)};
    }
    const std::optional<Box> rect_box = rect ? std::optional(bounds_of(*rect)) : std::nullopt;
    if (!charge(rect_box && (options & kTextOpaque) ? *rect_box : box)) return;

    clipped([&] {
        const paint::Ink background{colour_of(resolved(state_.bk_colour))};
        // The opaque rectangle is filled before the clip is set, the text's background comes next
        // and the glyphs last, each covering what lies under it.
        if (rect_box && (options & kTextOpaque) != 0) {
            paint::Path path;
            path.rectangle(rect_box->x0, rect_box->y0, rect_box->x1 - rect_box->x0,
                           rect_box->y1 - rect_box->y0);
            painter_.fill(path, paint::FillRule::Winding, paint::Brush{.ink = background});
        }
        if (rect_box && (options & kTextClipped) != 0) {
            painter_.save();
            paint::Path path;
            path.rectangle(rect_box->x0, rect_box->y0, rect_box->x1 - rect_box->x0,
                           rect_box->y1 - rect_box->y0);
            painter_.clip(path, paint::FillRule::Winding);
        }
        // Negative advances can bring the width to 0 or below, and then there is no box to fill.
        if (state_.bk_mode == static_cast<std::uint16_t>(BkMode::Opaque) && width > 0) {
            paint::Path path;
            path.move_to({corners[0].x, corners[0].y});
            for (std::size_t i = 1; i < corners.size(); ++i)
                path.line_to({corners[i].x, corners[i].y});
            path.close();
            painter_.fill(path, paint::FillRule::Winding, paint::Brush{.ink = background});
        }
        painter_.text(paint::Text{utf8, {start.x, start.y}, angle, advances}, *font,
                      paint::Ink{colour_of(resolved(state_.text_colour))});
        // Must test the same condition as the save above, or the painter's saved states go out of
        // balance.
        if (rect_box && (options & kTextClipped) != 0) painter_.restore();
    });
}

}  // namespace forms::metafile::playback

namespace forms::metafile {

// The returned function keeps a reference to the painter, which must outlive it. A scale of 1
// makes one pixel stand for one logical unit, so the sizes come back in logical units, before any
// escapement.
TextMeasure text_measure(painter::Painter& painter) {
    return [&painter](const LogFont& logical,
                      std::span<const std::uint8_t> bytes) -> std::optional<TextSize> {
        constexpr std::size_t kMostBytes = 4096;  // as the player draws them
        const auto font = playback::choose_font(logical, 1, 1, painter, 65536);
        if (!font) return std::nullopt;
        const DecodedText decoded =
            decode_text(bytes.first(std::min(bytes.size(), kMostBytes)), logical.char_set);
        std::string utf8;
        for (const auto& c : decoded.chars) utf8 += c.utf8;
        const auto extent = painter.measure(utf8, *font);
        if (!extent) return std::nullopt;
        return TextSize{extent->width, extent->ascent, extent->descent};
    };
}

}  // namespace forms::metafile
