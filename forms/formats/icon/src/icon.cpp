// Icon file decoding: directory, then each image's BITMAPINFOHEADER checked against the
// directory, its colour bitmap through the DIB decoder, and its 1-bit AND mask.
#include "forms/icon/icon.h"

#include <algorithm>
#include <array>
#include <string>

#include "forms/dib/dib.h"

namespace forms::icon {

namespace {

using forms::bytes::Reader;

// Sizes within the file: the directory header takes 6 bytes and each entry 16, so with one image
// the earliest place its data may start is byte 6 + 16 = 22.
constexpr std::size_t kDirectoryBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What the directory says about one image.
struct Entry {
    // Kept because some faults show only after the whole directory has been read; errors then
    // point at the field itself: bits per pixel at +6, size at +8, offset at +12.
    std::size_t at = 0;  // offset of the entry itself
    int index = 0;
    int width = 0;
    int height = 0;
    int bit_count = 0;  // 0 when the directory leaves it open
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

// Bytes in one stored row, padded up to a multiple of four. At 1 bit a width of 32 gives 63 / 32 *
// 4 = 4 bytes, a width of 33 gives 64 / 32 * 4 = 8.
std::size_t row_stride(int width, int bits) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
}

// `r` covers the image's data as the directory gives it.
Image decode_image(Reader& r, const Entry& entry) {
    const std::string name = "image " + std::to_string(entry.index);
    // Errors count from the start of the file, so a header field is reported at `o` plus its place
    // in the header.
    const std::size_t o = r.begin();

    // Data shorter than the signature cannot be a PNG and goes on to the header checks. Taking the
    // bytes moves the reader, hence the seek back.
    if (r.remaining() >= kPngSignature.size()) {
        const auto start = r.take(kPngSignature.size(), "");
        if (std::equal(kPngSignature.begin(), kPngSignature.end(), start.begin())) {
            throw Error(o, name + " is PNG-compressed; only bitmap images can be read");
        }
        r.seek(o);
    }
    const std::string header_name = name + "'s header";
    // The size is read on its own first, so that a header of another kind is reported by its size
    // and not as cut-off data.
    const std::uint32_t header_size = r.u32(header_name);
    if (header_size != kInfoHeaderBytes) {
        throw Error(o, name + ": header size " + std::to_string(header_size) + ", expected 40");
    }
    // All 40 bytes are asked for at once under the header's name; the field reads that follow
    // therefore pass empty names.
    r.seek(o);
    r.need(kInfoHeaderBytes, header_name);
    r.seek(o + 4);
    const std::int32_t width = r.i32("");
    const std::int32_t height = r.i32("");
    const std::uint16_t planes = r.u16("");
    const std::uint16_t bit_count = r.u16("");
    const std::uint32_t compression = r.u32("");
    // Skips the image size and the two resolution fields, which play no part in the decoding.
    r.seek(o + 32);
    const std::uint32_t colours_used = r.u32("");

    // The directory's sizes lie in 1 to 256, so matching them also rejects zero and negative
    // values, including the negative height of a top-down bitmap. A 32 by 32 image must say 32 and
    // 64 here.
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
    // The error points at the directory's field, not the header's. A 0 there makes no claim and is
    // not compared.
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
    // A 4-bit image may declare up to 1 << 4 = 16 colours; a count of 0 passes as well.
    if (colours_used > palette_limit) {
        throw Error(o + 32, name + ": a colour table of " + std::to_string(colours_used) +
                                " entries, at most " + std::to_string(palette_limit) + " allowed");
    }
    // Back to the header, since the DIB decoder is handed the image from its start. `rows` gives
    // it the single height, because the header's own also counts the mask.
    r.seek(o);
    // A fresh budget for each image: 65536 pixels, just enough for one of 256 by 256.
    forms::dib::PixelBudget budget(static_cast<std::uint64_t>(kMaxDimension) * kMaxDimension);
    const forms::dib::Bitmap bitmap = forms::dib::read(
        r, {.name = name + "'s bitmap", .rows = entry.height, .alpha = true, .indices = true},
        budget);

    Image image;
    image.width = width;
    image.height = entry.height;
    image.bit_count = bit_count;
    // Palette colours are packed with red in bits 16 to 23, green in 8 to 15 and blue in the low
    // byte; the casts drop the rest.
    for (const std::uint32_t c : bitmap.palette) {
        image.palette.push_back({static_cast<std::uint8_t>(c >> 16),
                                 static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    }
    image.indices = bitmap.indices;

    const int w = image.width;
    const int h = image.height;
    const std::size_t mask_stride = row_stride(w, 1);
    // The mask is expected where the bitmap decoder stopped reading. Having no bytes left is told
    // apart from a mask that is merely cut short, which `take` deals with.
    if (r.remaining() == 0) {
        throw Error(r.pos(), name + " has no AND mask: its data ends after the colour bitmap");
    }
    const auto mask = r.take(mask_stride * static_cast<std::size_t>(h), name + "'s AND mask");

    const auto pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    image.mask.resize(pixels);
    image.pixels.resize(pixels);

    // Stays false below 32 bits, which sends those images to the mask pass after the loop.
    bool any_alpha = false;
    for (int y = 0; y < h; ++y) {
        // Only the mask needs flipping: `bitmap.pixels` is indexed with the same top-down `p` as
        // the output. In a 32-row image, row 0 takes its mask from stored row 31.
        const auto stored_row = static_cast<std::size_t>(h - 1 - y);  // rows are bottom-up
        const auto mask_row = mask.subspan(stored_row * mask_stride, mask_stride);
        for (int x = 0; x < w; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(x);
            const auto ux = static_cast<std::size_t>(x);
            // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1, shifted
            // right by 7 - 2 = 5.
            image.mask[p] = (mask_row[ux / 8] >> (7 - ux % 8)) & 1;
            const std::uint32_t c = bitmap.pixels[p];
            Pixel& out = image.pixels[p];
            out.red = static_cast<std::uint8_t>(c >> 16);
            out.green = static_cast<std::uint8_t>(c >> 8);
            out.blue = static_cast<std::uint8_t>(c);
            if (bit_count == 32) {
                out.alpha = static_cast<std::uint8_t>(c >> 24);
                any_alpha = any_alpha || out.alpha != 0;
            }
        }
    }
    // Without an alpha channel (or with one left all zero) the mask alone decides.
    if (!any_alpha) {
        // A second pass, because whether the alpha channel is used is known only once every pixel
        // has been seen. A single non-zero alpha keeps all stored alphas, and the mask then leaves
        // `pixels` alone.
        for (std::size_t p = 0; p < pixels; ++p) {
            Pixel& out = image.pixels[p];
            if (image.mask[p] != 0) {
                out = Pixel{};
            } else {
                out.alpha = 255;
            }
        }
    }
    return image;
}

}  // namespace

// Reads every directory entry before decoding any image, then decodes them in directory order. The
// first fault throws, so one bad image means no icon at all.
Icon read(std::span<const std::uint8_t> bytes) {
    Reader file(bytes, 0, bytes.size(), "the file");
    const std::uint16_t reserved = file.u16("the directory's reserved field");
    if (reserved != 0) {
        throw Error(0, "reserved field is " + std::to_string(reserved) + ", expected 0");
    }
    const std::uint16_t type = file.u16("the directory's type");
    if (type == 2) throw Error(2, "type 2 is a cursor, not an icon");
    if (type != 1) throw Error(2, "type " + std::to_string(type) + ", expected 1 (icon)");
    const std::uint16_t count = file.u16("the directory's image count");
    if (count == 0) throw Error(4, "the icon has no images");
    if (count > kMaxImages) {
        throw Error(4, std::to_string(count) + " images, more than the " +
                           std::to_string(kMaxImages) + " allowed");
    }
    const std::size_t directory_end = kDirectoryBytes + kEntryBytes * count;

    // The whole directory first, so that a cut-off directory is named as such.
    std::vector<Entry> entries(count);
    for (int i = 0; i < count; ++i) {
        Entry& entry = entries[static_cast<std::size_t>(i)];
        // Taken before the entry's fields are read, while the reader still stands on its first
        // byte.
        entry.at = file.pos();
        entry.index = i;
        file.need(kEntryBytes, "directory entry of image " + std::to_string(i));
        // A stored size of 0 stands for 256.
        entry.width = file.u8("");
        entry.height = file.u8("");
        if (entry.width == 0) entry.width = kMaxDimension;
        if (entry.height == 0) entry.height = kMaxDimension;
        // The colour count, reserved byte and planes vary between writers; the bitmap
        // header is what counts.
        file.skip(4, "");
        entry.bit_count = file.u16("");
        entry.size = file.u32("");
        entry.offset = file.u32("");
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
        // The check before this one keeps the subtraction from wrapping, so the order matters.
        // Comparing with the bytes left also avoids a 32-bit sum that could overflow: in a
        // 1000-byte file, 200 bytes from byte 900 fail as 200 > 100.
        if (entry.size > bytes.size() - entry.offset) {
            throw Error(entry.at + 8, name + ": " + std::to_string(entry.size) +
                                          " bytes from byte " + std::to_string(entry.offset) +
                                          " run past the end of the file (" +
                                          std::to_string(bytes.size()) + " bytes)");
        }
        const std::string data_name = name + "'s data";
        // The reader ends where the entry says the image ends, so a bitmap or mask that needs more
        // cannot run on into the bytes of the next image.
        Reader data(bytes, entry.offset, entry.offset + entry.size, data_name);
        icon.images.push_back(decode_image(data, entry));
    }
    return icon;
}

// Matches the exact size only, with no nearest fit. On equal bit counts the earlier image stays,
// as the comparison is strict. The result points into `icon.images`, so it lasts only while that
// vector lives and is not reallocated.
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
