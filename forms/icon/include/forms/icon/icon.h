// Reads Windows icon files (.ico): the directory and every image in it, decoded to RGBA.
// Only uncompressed bitmap images are read; bad input ends in forms::icon::Error, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace forms::icon {

// Limits that keep the memory of one read bounded: the format cannot describe an image
// larger than 256 by 256, and an icon with more images than this is refused.
inline constexpr int max_dimension = 256;
inline constexpr std::size_t max_images = 64;

// Malformed or unsupported input. offset() is the byte offset in the file of the field
// that is wrong (or where the data ran out); what() reads "icon: byte N: <problem>".
class Error : public std::runtime_error {
  public:
    Error(std::size_t offset, const std::string& problem);
    std::size_t offset() const noexcept { return offset_; }
    const std::string& problem() const noexcept { return problem_; }

  private:
    std::size_t offset_;
    std::string problem_;
};

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Colour&) const = default;
};

// One image of the icon. Every per-pixel array runs row by row, top row first.
struct Image {
    // Bytes per pixel of rgba, as Fl_RGB_Image's depth argument wants it.
    static constexpr int depth = 4;

    int width = 0;
    int height = 0;
    int bit_count = 0;  // bits per pixel of the colour bitmap: 1, 4, 8, 24 or 32

    // The colours the image uses, for bit counts 1, 4 and 8; empty otherwise.
    std::vector<Colour> palette;
    // Palette index of every pixel, for bit counts 1, 4 and 8; empty otherwise.
    std::vector<std::uint8_t> indices;
    // The AND mask of every pixel: 1 where the pixel is transparent.
    std::vector<std::uint8_t> mask;
    // Red, green, blue, alpha of every pixel, width * height * depth bytes. Alpha is
    // straight (colours not multiplied by it). The mask decides: masked pixels are
    // 0, 0, 0, 0 and the others opaque; a masked pixel with a non-zero colour (one that
    // inverts the screen) cannot be shown in RGBA and reads as transparent. A 32-bit image
    // brings its own alpha instead, taken as stored, unless it is zero everywhere.
    std::vector<std::uint8_t> rgba;

    // The four bytes of rgba for the pixel at column x, row y (0 is the top row).
    std::span<const std::uint8_t, 4> pixel(int x, int y) const {
        return std::span<const std::uint8_t, 4>(
            rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                              depth,
            4);
    }
};

struct Icon {
    std::vector<Image> images;  // in the order of the file's directory
};

// Decodes a whole icon file. Throws Error for anything malformed or unsupported
// (PNG-compressed images, cursors, compressed bitmaps).
Icon read(std::span<const std::uint8_t> bytes);

// The image of the given size with the most bits per pixel, or nullptr if there is none.
const Image* find(const Icon& icon, int width, int height);

}  // namespace forms::icon
