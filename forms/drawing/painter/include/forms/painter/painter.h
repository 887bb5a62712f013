// What every drawing of the forms runtime goes through: paths filled, stroked or used as a clip
// on some surface. Knows no toolkit; each backend implements `Painter` on its own drawing
// library (Cairo now).
//
// Coordinates are the surface's pixels: x to the right, y downwards, (0, 0) the painter's
// origin, whole numbers on pixel edges (a one-pixel line lies on pixel centres, at n + 0.5).
// Painting is anti-aliased.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace forms::painter {

struct Point {
    double x = 0;
    double y = 0;
};

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// How paint meets what is already on the surface. `Over` replaces it; the others are the
// separable blend modes (per colour channel: |a - b|, a * b, a + b - a * b). A format's own
// drawing modes are mapped onto these by that format's library.
enum class Blend { Over, Difference, Multiply, Screen };

// What colour a drawing colour becomes under a blend.
struct Ink {
    Colour colour;
    Blend blend = Blend::Over;
};

// A shape's outline: sub-paths of lines and elliptical arcs, each open or closed.
class Path {
  public:
    enum class Turn { Clockwise, Anticlockwise };  // as seen on the screen, y downwards

    struct Element {
        enum class Type { MoveTo, LineTo, Arc, NewSubPath, Close };
        Type type = Type::MoveTo;
        Point point;  // MoveTo, LineTo; the centre of an Arc
        double rx = 0, ry = 0;
        double from = 0, to = 0;  // radians: the point (cx + rx cos a, cy + ry sin a)
        Turn turn = Turn::Clockwise;
    };

    void move_to(Point p);
    void line_to(Point p);
    // The outline goes back to the start of its sub-path.
    void close();
    // The next arc starts where it starts, instead of being joined to the current point.
    void new_sub_path();
    // An arc of the ellipse with centre `c` and radii `rx`, `ry` (both above 0), from angle
    // `from` to `to` turning `turn`. A clockwise arc whose `to` is below `from` goes on by
    // whole turns until it reaches it (an anticlockwise one likewise), so from 0 to 2 pi is
    // the whole ellipse. With a current point, a line joins it to the arc's start.
    void arc(Point c, double rx, double ry, double from, double to, Turn turn = Turn::Clockwise);

    // Shorthands: a closed rectangle; a closed polygon; an open polyline.
    void rectangle(double x, double y, double width, double height);
    void polygon(std::span<const Point> points);
    void polyline(std::span<const Point> points);

    const std::vector<Element>& elements() const { return elements_; }
    bool empty() const { return elements_.empty(); }
    // The length of the outline with its arcs flattened, as a stroke would trace it.
    double length() const;

  private:
    std::vector<Element> elements_;
};

// Which parts of a self-crossing outline are inside: an odd number of crossings (EvenOdd) or a
// non-zero winding number (Winding).
enum class FillRule { EvenOdd, Winding };

// The six hatches of 8 x 8 pixel tiles, repeated from the painter's origin: lines along the
// tile's last row or column, or its diagonals (Forward from top left to bottom right).
enum class Hatch { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal, Cross, DiagonalCross };

// The hatch's 8 x 8 tile, one byte per row from the top: bit x (1 << x) is set where pixel
// (x, y) is the hatch's ink. Every painter tiles this one pattern.
std::array<std::uint8_t, 8> hatch_tile(Hatch hatch);

struct Brush {
    Ink ink{};
    // Hatched, or solid without one.
    std::optional<Hatch> hatch{};
    // Painted under a hatch's lines (an opaque background mode); without one the gaps show
    // what was there.
    std::optional<Ink> background{};
};

enum class LineCap { Flat, Square, Round };
enum class LineJoin { Miter, Bevel, Round };

struct Pen {
    Ink ink{};
    double width = 1;
    LineCap cap = LineCap::Flat;
    LineJoin join = LineJoin::Miter;  // mitres longer than 10 half-widths are bevelled
    // Lengths of dashes and gaps in turn, from the start of each sub-path; none: solid.
    std::vector<double> dashes{};
};

// A face already resolved to what the font system is asked for.
struct Font {
    std::string family;  // an installed family (after any stand-in), or a generic one
    double size = 16;    // the em, in pixels
    int weight = 400;    // 100 thin, 400 regular, 700 bold, 900 black
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    double stretch = 1;  // horizontal scale of the glyphs; 1: the face's own widths
};

// A line of text's size in the font: its advance along the baseline, and how far the face
// reaches above (ascent) and below (descent) the baseline. All in pixels, at least 0.
struct TextExtent {
    double width = 0;
    double ascent = 0;
    double descent = 0;
};

// One line of text to draw.
struct Text {
    std::string utf8;
    Point origin;      // where the baseline starts
    double angle = 0;  // radians, the baseline turned anticlockwise on the screen
    // The distance along the baseline from each character (code point) to the next; empty: the
    // face's own advances. Fewer entries than characters: the rest take the face's own.
    std::vector<double> advances{};
};

// Pixels for `image`: rows from the top, each 0xAARRGGBB (not premultiplied), at least
// width * height of them.
struct Image {
    int width = 0;
    int height = 0;
    std::span<const std::uint32_t> pixels;
};

// Pixels read back from a surface: rows from the top, each 0xAARRGGBB (not premultiplied),
// width * height of them; transparent where nothing was drawn.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

class Painter {
  public:
    virtual ~Painter() = default;

    virtual void fill(const Path& path, FillRule rule, const Brush& brush) = 0;
    virtual void stroke(const Path& path, const Pen& pen) = 0;
    // Paints everywhere inside the clip.
    virtual void paint(const Ink& ink) = 0;
    // Narrows the clip to the inside of `path`, until the matching `restore`.
    virtual void clip(const Path& path, FillRule rule) = 0;
    // Saves the clip; `restore` brings back the last one saved.
    virtual void save() = 0;
    virtual void restore() = 0;

    // What stopped the surface from drawing (it draws nothing more once it has failed).
    virtual std::optional<std::string> failure() const = 0;

    // Text. A painter that can draw text measures it here; one that cannot returns nothing,
    // and its users then skip the text (and say so) rather than draw it anywhere.
    virtual std::optional<TextExtent> measure(std::string_view utf8, const Font& font) {
        (void)utf8;
        (void)font;
        return std::nullopt;
    }
    // Images. Draws `image` stretched onto the rectangle at (x, y) of width x height pixels,
    // mirrored on an axis whose side is negative, under the blend. A painter that cannot draw
    // images returns false, and its users skip them (and say so).
    virtual bool image(const Image& image, double x, double y, double width, double height,
                       Blend blend) {
        (void)image;
        (void)x;
        (void)y;
        (void)width;
        (void)height;
        (void)blend;
        return false;
    }

    // What has been drawn so far in the rectangle of whole pixels at (x, y), `width` x `height`
    // (each at least 1), for drawing that depends on it (a flood fill); parts beyond the surface
    // read as transparent. A painter that cannot read its surface back, or not in its current
    // coordinates, returns nothing, and its users skip such drawing (and say so). The caller
    // bounds the rectangle.
    virtual std::optional<Pixels> read_back(int x, int y, int width, int height) {
        (void)x;
        (void)y;
        (void)width;
        (void)height;
        return std::nullopt;
    }

    // Draws the text's glyphs in the ink, with its font's underline and strike-out; called only
    // where `measure` gives an extent.
    virtual void text(const Text& text, const Font& font, const Ink& ink) {
        (void)text;
        (void)font;
        (void)ink;
    }
};

}  // namespace forms::painter
