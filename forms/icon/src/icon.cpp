// Icon file decoding: directory, then each image's BITMAPINFOHEADER, palette, colour bits
// (rows bottom-up, each padded to 32 bits) and 1-bit AND mask.
#include "forms/icon/icon.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace forms::icon {

Error::Error(std::size_t offset, const std::string& problem)
    : std::runtime_error("icon: byte " + std::to_string(offset) + ": " + problem),
      offset_(offset),
      problem_(problem) {}

namespace {

constexpr std::size_t directory_size = 6;
constexpr std::size_t entry_size = 16;
constexpr std::uint32_t info_header_size = 40;
constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Bounds-checked little-endian reads from [begin, end) of the file, at absolute offsets.
class Range {
  public:
    Range(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end, std::string name)
        : file_(file), begin_(begin), end_(end), name_(std::move(name)) {}

    std::size_t begin() const { return begin_; }
    std::size_t end() const { return end_; }

    void need(std::size_t at, std::size_t count, const std::string& what) const {
        if (at < begin_ || at > end_ || count > end_ - at) {
            const std::size_t left = at < end_ ? end_ - at : 0;
            throw Error(at, what + " is cut off: needs " + std::to_string(count) + " bytes, " +
                                std::to_string(left) + " left in " + name_);
        }
    }
    std::uint8_t u8(std::size_t at, const std::string& what) const {
        need(at, 1, what);
        return file_[at];
    }
    std::uint16_t u16(std::size_t at, const std::string& what) const {
        need(at, 2, what);
        return static_cast<std::uint16_t>(file_[at] | file_[at + 1] << 8);
    }
    std::uint32_t u32(std::size_t at, const std::string& what) const {
        need(at, 4, what);
        return static_cast<std::uint32_t>(file_[at]) |
               static_cast<std::uint32_t>(file_[at + 1]) << 8 |
               static_cast<std::uint32_t>(file_[at + 2]) << 16 |
               static_cast<std::uint32_t>(file_[at + 3]) << 24;
    }
    std::int32_t i32(std::size_t at, const std::string& what) const {
        return static_cast<std::int32_t>(u32(at, what));
    }
    // Only after need() has covered [at, at + count).
    const std::uint8_t* data(std::size_t at) const { return file_.data() + at; }

  private:
    std::span<const std::uint8_t> file_;
    std::size_t begin_;
    std::size_t end_;
    std::string name_;
};

// What the directory says about one image.
struct Entry {
    std::size_t at = 0;  // offset of the entry itself
    int index = 0;
    int width = 0;
    int height = 0;
    int bit_count = 0;  // 0 when the directory leaves it open
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

std::size_t row_stride(int width, int bits) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
}

Image decode_image(const Range& r, const Entry& entry) {
    const std::string name = "image " + std::to_string(entry.index);
    const std::size_t o = r.begin();

    if (r.end() - o >= png_signature.size() &&
        std::equal(png_signature.begin(), png_signature.end(), r.data(o))) {
        throw Error(o, name + " is PNG-compressed; only bitmap images can be read");
    }
    const std::uint32_t header_size = r.u32(o, name + "'s header");
    if (header_size != info_header_size) {
        throw Error(o, name + ": header size " + std::to_string(header_size) + ", expected 40");
    }
    r.need(o, info_header_size, name + "'s header");
    const std::int32_t width = r.i32(o + 4, "");
    const std::int32_t height = r.i32(o + 8, "");
    const std::uint16_t planes = r.u16(o + 12, "");
    const std::uint16_t bit_count = r.u16(o + 14, "");
    const std::uint32_t compression = r.u32(o + 16, "");
    const std::uint32_t colours_used = r.u32(o + 32, "");

    if (width != entry.width) {
        throw Error(o + 4, name + ": width " + std::to_string(width) + ", but the directory says " +
                               std::to_string(entry.width));
    }
    // The colour bitmap and the mask are stacked, so the header gives twice the height.
    if (height != 2 * entry.height) {
        throw Error(o + 8, name + ": height " + std::to_string(height) + ", expected " +
                               std::to_string(2 * entry.height) +
                               " (twice the directory's, for the colour bitmap and the mask)");
    }
    if (planes != 1) {
        throw Error(o + 12, name + ": " + std::to_string(planes) + " planes, expected 1");
    }
    if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24 && bit_count != 32) {
        throw Error(o + 14, name + ": " + std::to_string(bit_count) +
                                " bits per pixel; only 1, 4, 8, 24 and 32 can be read");
    }
    if (entry.bit_count != 0 && entry.bit_count != bit_count) {
        throw Error(entry.at + 6, name + ": the directory says " + std::to_string(entry.bit_count) +
                                      " bits per pixel, the header " + std::to_string(bit_count));
    }
    if (compression != 0) {
        throw Error(o + 16, name + ": compression " + std::to_string(compression) +
                                "; only uncompressed (0) bitmaps can be read");
    }

    // Up to 8 bits the palette holds the pixel colours; above, a colour table is optional
    // and only a hint for displays with few colours, so it is skipped.
    const std::uint32_t palette_limit = bit_count <= 8 ? 1u << bit_count : 256u;
    if (colours_used > palette_limit) {
        throw Error(o + 32, name + ": a colour table of " + std::to_string(colours_used) +
                                " entries, at most " + std::to_string(palette_limit) + " allowed");
    }
    const std::size_t table_size =
        colours_used != 0 ? colours_used : (bit_count <= 8 ? palette_limit : 0);
    const std::size_t table_at = o + info_header_size;
    r.need(table_at, table_size * 4, name + "'s colour table");

    Image image;
    image.width = width;
    image.height = entry.height;
    image.bit_count = bit_count;
    if (bit_count <= 8) {
        for (std::size_t i = 0; i < table_size; ++i) {
            const std::uint8_t* quad = r.data(table_at + 4 * i);
            image.palette.push_back({quad[2], quad[1], quad[0]});
        }
    }

    const int w = image.width;
    const int h = image.height;
    const std::size_t colour_stride = row_stride(w, bit_count);
    const std::size_t colour_at = table_at + table_size * 4;
    r.need(colour_at, colour_stride * static_cast<std::size_t>(h), name + "'s colour bitmap");
    const std::size_t mask_stride = row_stride(w, 1);
    const std::size_t mask_at = colour_at + colour_stride * static_cast<std::size_t>(h);
    if (mask_at == r.end()) {
        throw Error(mask_at, name + " has no AND mask: its data ends after the colour bitmap");
    }
    r.need(mask_at, mask_stride * static_cast<std::size_t>(h), name + "'s AND mask");

    const auto pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    image.mask.resize(pixels);
    image.rgba.resize(pixels * Image::depth);
    if (bit_count <= 8) image.indices.resize(pixels);

    bool any_alpha = false;
    for (int y = 0; y < h; ++y) {
        const auto stored_row = static_cast<std::size_t>(h - 1 - y);  // rows are bottom-up
        const std::size_t colour_row = colour_at + stored_row * colour_stride;
        const std::uint8_t* mask_row = r.data(mask_at + stored_row * mask_stride);
        for (int x = 0; x < w; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(x);
            const auto ux = static_cast<std::size_t>(x);
            image.mask[p] = (mask_row[ux / 8] >> (7 - ux % 8)) & 1;
            std::uint8_t* out = image.rgba.data() + p * Image::depth;
            if (bit_count <= 8) {
                const std::size_t bit = ux * bit_count;
                const std::size_t byte_at = colour_row + bit / 8;
                const int shift = 8 - bit_count - static_cast<int>(bit % 8);
                const auto index = static_cast<std::uint8_t>((*r.data(byte_at) >> shift) &
                                                             ((1u << bit_count) - 1));
                if (index >= image.palette.size()) {
                    throw Error(byte_at, name + ": pixel (" + std::to_string(x) + ", " +
                                             std::to_string(y) + ") has colour " +
                                             std::to_string(index) + ", but the palette has " +
                                             std::to_string(image.palette.size()));
                }
                image.indices[p] = index;
                const Colour c = image.palette[index];
                out[0] = c.red;
                out[1] = c.green;
                out[2] = c.blue;
            } else {
                const std::uint8_t* bgr = r.data(colour_row + ux * (bit_count / 8));
                out[0] = bgr[2];
                out[1] = bgr[1];
                out[2] = bgr[0];
                if (bit_count == 32) {
                    out[3] = bgr[3];
                    any_alpha = any_alpha || bgr[3] != 0;
                }
            }
        }
    }
    // Without an alpha channel (or with one left all zero) the mask alone decides.
    if (!any_alpha) {
        for (std::size_t p = 0; p < pixels; ++p) {
            std::uint8_t* out = image.rgba.data() + p * Image::depth;
            if (image.mask[p] != 0) {
                std::fill(out, out + Image::depth, 0);
            } else {
                out[3] = 255;
            }
        }
    }
    return image;
}

}  // namespace

Icon read(std::span<const std::uint8_t> bytes) {
    const Range file(bytes, 0, bytes.size(), "the file");
    const std::uint16_t reserved = file.u16(0, "the directory's reserved field");
    if (reserved != 0) {
        throw Error(0, "reserved field is " + std::to_string(reserved) + ", expected 0");
    }
    const std::uint16_t type = file.u16(2, "the directory's type");
    if (type == 2) throw Error(2, "type 2 is a cursor, not an icon");
    if (type != 1) throw Error(2, "type " + std::to_string(type) + ", expected 1 (icon)");
    const std::uint16_t count = file.u16(4, "the directory's image count");
    if (count == 0) throw Error(4, "the icon has no images");
    if (count > max_images) {
        throw Error(4, std::to_string(count) + " images, more than the " +
                           std::to_string(max_images) + " allowed");
    }
    const std::size_t directory_end = directory_size + entry_size * count;

    // The whole directory first, so that a cut-off directory is named as such.
    std::vector<Entry> entries(count);
    for (int i = 0; i < count; ++i) {
        Entry& entry = entries[static_cast<std::size_t>(i)];
        entry.at = directory_size + entry_size * static_cast<std::size_t>(i);
        entry.index = i;
        file.need(entry.at, entry_size, "directory entry of image " + std::to_string(i));
        // A stored size of 0 stands for 256.
        entry.width = file.u8(entry.at, "");
        entry.height = file.u8(entry.at + 1, "");
        if (entry.width == 0) entry.width = max_dimension;
        if (entry.height == 0) entry.height = max_dimension;
        // The colour count, reserved byte and planes vary between writers; the bitmap
        // header is what counts.
        entry.bit_count = file.u16(entry.at + 6, "");
        entry.size = file.u32(entry.at + 8, "");
        entry.offset = file.u32(entry.at + 12, "");
    }

    Icon icon;
    for (const Entry& entry : entries) {
        const std::string name = "image " + std::to_string(entry.index);
        if (entry.offset < directory_end) {
            throw Error(entry.at + 12, name + " starts at byte " + std::to_string(entry.offset) +
                                           ", inside the directory (which ends at byte " +
                                           std::to_string(directory_end) + ")");
        }
        if (entry.offset >= bytes.size()) {
            throw Error(entry.at + 12, name + " starts at byte " + std::to_string(entry.offset) +
                                           ", past the end of the file (" +
                                           std::to_string(bytes.size()) + " bytes)");
        }
        if (entry.size > bytes.size() - entry.offset) {
            throw Error(entry.at + 8, name + ": " + std::to_string(entry.size) +
                                          " bytes from byte " + std::to_string(entry.offset) +
                                          " run past the end of the file (" +
                                          std::to_string(bytes.size()) + " bytes)");
        }
        const Range data(bytes, entry.offset, entry.offset + entry.size, name + "'s data");
        icon.images.push_back(decode_image(data, entry));
    }
    return icon;
}

const Image* find(const Icon& icon, int width, int height) {
    const Image* best = nullptr;
    for (const Image& image : icon.images) {
        if (image.width == width && image.height == height &&
            (best == nullptr || image.bit_count > best->bit_count)) {
            best = &image;
        }
    }
    return best;
}

}  // namespace forms::icon
