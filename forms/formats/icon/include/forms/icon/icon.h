// Reads Windows icon files (.ico): the directory and every image in it, decoded to pixels.
// Only uncompressed bitmap images are read; bad input ends in forms::icon::Error, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "forms/bytes/reader.h"

namespace forms::icon {

// Limits that keep the memory of one read bounded: the format cannot describe an image
// larger than 256 by 256, and an icon with more images than this is refused.
inline constexpr int kMaxDimension = 256;
inline constexpr std::size_t kMaxImages = 64;

// Malformed or unsupported input: offset() is the byte of the field that is wrong (or where
// the data ran out), what() reads "<problem>, at byte N".
using Error = forms::bytes::Error;

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Colour&) const = default;
};

// Straight alpha: the colour is not multiplied by it.
struct Pixel {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
    bool operator==(const Pixel&) const = default;
};

// One image of the icon. Every per-pixel array runs row by row, top row first.
struct Image {
    int width = 0;
    int height = 0;
    int bit_count = 0;  // bits per pixel of the colour bitmap: 1, 4, 8, 24 or 32

    // The colours the image uses, for bit counts 1, 4 and 8; empty otherwise.
    std::vector<Colour> palette;
    // Palette index of every pixel, for bit counts 1, 4 and 8; empty otherwise.
    std::vector<std::uint8_t> indices;
    // The AND mask of every pixel: 1 where the pixel is transparent.
    std::vector<std::uint8_t> mask;
    // Every pixel, width * height of them. The mask decides: masked pixels are 0, 0, 0, 0
    // and the others opaque; a masked pixel with a non-zero colour (one that inverts the
    // screen) cannot be shown with alpha and reads as transparent. A 32-bit image brings its
    // own alpha instead, taken as stored, unless it is zero everywhere.
    std::vector<Pixel> pixels;

    // The pixel at column x, row y (0 is the top row).
    const Pixel& pixel(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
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
