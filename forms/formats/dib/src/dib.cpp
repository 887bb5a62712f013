// Bitmaps: the 40-byte (and larger) info headers and the old 12-byte core header; 1, 4, 8, 16,
// 24 and 32 bits a pixel; colour tables, bit fields, and the RLE8 and RLE4 encodings; rows
// bottom-up or top-down.
#include "forms/dib/dib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

namespace forms::dib {

namespace {

using forms::bytes::Reader;

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

struct Header {
    std::size_t at = 0;  // where it starts
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: top-down
    std::uint16_t bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colours_used = 0;
};

std::uint32_t opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

// A channel under a bit-field mask, scaled to 0..255. In 64 bits: a mask of 32 bits times 255
// does not fit in 32.
std::uint8_t channel(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint64_t max = mask >> shift;
    return static_cast<std::uint8_t>(std::uint64_t{(value & mask) >> shift} * 255 / max);
}

class Decoder {
  public:
    Decoder(Reader& in, const Options& options, PixelBudget& budget)
        : in_(in),
          options_(options),
          palette_indices_(options.colour_usage == 1),
          budget_(budget),
          run_field_(field("run")),
          jump_field_(field("jump")),
          literal_field_(field("literal run")),
          padding_field_(field("run padding")) {}

    Bitmap run() {
        read_header();
        read_colour_table();
        if (options_.rows > std::abs(header_.height)) {
            fail(header_.at + 8, "of " + std::to_string(options_.rows) +
                                     " rows is taller than its header's " +
                                     std::to_string(std::abs(header_.height)));
        }
        dib_.width = static_cast<int>(header_.width);
        dib_.height =
            options_.rows > 0 ? options_.rows : static_cast<int>(std::abs(header_.height));
        dib_.bits = header_.bits;
        dib_.palette_indices = palette_indices_;
        dib_.bottom_up = header_.height > 0;
        if (header_.compression == kRle8 || header_.compression == kRle4) {
            check_runs();
        } else {
            check_rows();
        }
        const std::uint64_t pixels = static_cast<std::uint64_t>(dib_.width) * dib_.height;
        if (!budget_.take(pixels)) {
            throw OverBudget(header_.at, in_.piece() + ": " + options_.name + " of " +
                                             std::to_string(dib_.width) + " x " +
                                             std::to_string(dib_.height) +
                                             " pixels takes the file's bitmaps past their "
                                             "budget (" +
                                             std::to_string(budget_.left()) + " pixels left)");
        }
        dib_.pixels.assign(static_cast<std::size_t>(dib_.width) * dib_.height, opaque(0, 0, 0));
        keep_indices_ = options_.indices && header_.bits <= 8 && header_.compression == kRgb;
        if (keep_indices_) dib_.indices.assign(dib_.pixels.size(), 0);
        if (header_.compression == kRle8 || header_.compression == kRle4) {
            read_rle(header_.compression == kRle4);
        } else {
            read_rows();
        }
        dib_.palette.assign(table_.begin(), table_.begin() + static_cast<long>(table_count_));
        return std::move(dib_);
    }

  private:
    std::string field(const char* what) const { return options_.name + " " + what; }

    [[noreturn]] void fail(std::size_t at, const std::string& problem) const {
        throw Error(at, in_.piece() + ": " + options_.name + " " + problem);
    }

    void read_header() {
        header_.at = in_.pos();
        header_.size = in_.u32(field("header size"));
        if (header_.size == 12) {
            header_.width = in_.u16(field("width"));
            header_.height = in_.u16(field("height"));
            in_.u16(field("planes"));
            header_.bits = in_.u16(field("bits per pixel"));
            // The old header knows only palettes and 24-bit colour.
            const auto bits = header_.bits;
            if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
                fail(header_.at + 10, "under the 12-byte core header cannot have " +
                                          std::to_string(bits) + " bits per pixel");
            }
        } else if (header_.size >= 40) {
            header_.width = in_.i32(field("width"));
            header_.height = in_.i32(field("height"));
            in_.u16(field("planes"));
            header_.bits = in_.u16(field("bits per pixel"));
            header_.compression = in_.u32(field("compression"));
            in_.u32(field("image size"));
            in_.u32(field("resolution"));
            in_.u32(field("resolution"));
            header_.colours_used = in_.u32(field("colours used"));
            in_.u32(field("important colours"));
            in_.skip(header_.size - 40, field("header"));
        } else {
            fail(header_.at,
                 "header size " + std::to_string(header_.size) + " is neither 12 nor at least 40");
        }
        const std::uint16_t bits = header_.bits;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
            fail(header_.at + 14, "of " + std::to_string(bits) + " bits per pixel");
        }
        const bool rle_fits = (header_.compression == kRle8 && bits == 8) ||
                              (header_.compression == kRle4 && bits == 4);
        const bool fields_fit = header_.compression == kBitFields && (bits == 16 || bits == 32);
        if (header_.compression != kRgb && !rle_fits && !fields_fit) {
            fail(header_.at + 16, "compression " + std::to_string(header_.compression) + " with " +
                                      std::to_string(bits) + " bits per pixel");
        }
        if (header_.width <= 0 || header_.height == 0 ||
            header_.height == std::int64_t{INT32_MIN}) {
            fail(header_.at + 4,
                 "size " + std::to_string(header_.width) + " x " + std::to_string(header_.height));
        }
        const std::uint64_t pixels = static_cast<std::uint64_t>(header_.width) *
                                     static_cast<std::uint64_t>(std::abs(header_.height));
        if (pixels > kMaxPixels) {
            fail(header_.at + 4, "of " + std::to_string(header_.width) + " x " +
                                     std::to_string(std::abs(header_.height)) +
                                     " pixels is larger than 4096 x 4096");
        }
        if (header_.compression == kBitFields) {
            if (header_.size == 40) {
                masks_ = {in_.u32(field("red mask")), in_.u32(field("green mask")),
                          in_.u32(field("blue mask"))};
            } else {
                // Larger headers hold the masks at the same place, right after the 40 bytes.
                Reader masks(in_);
                masks.seek(header_.at + 40);
                masks_ = {masks.u32(field("red mask")), masks.u32(field("green mask")),
                          masks.u32(field("blue mask"))};
            }
        } else if (header_.bits == 16) {
            masks_ = {0x7C00, 0x03E0, 0x001F};
        } else {
            masks_ = {0xFF0000, 0xFF00, 0xFF};
        }
    }

    void read_colour_table() {
        if (header_.bits > 8) {
            // Larger pixels may carry a table for palette devices; it is not used.
            const std::size_t entry = header_.size == 12 ? 3 : 4;
            const std::size_t count = header_.colours_used;
            if (count > in_.remaining() / entry) {
                fail(in_.pos(),
                     "colour count " + std::to_string(count) + " does not fit in what is left");
            }
            in_.skip(count * entry, field("colour table"));
            return;
        }
        const std::size_t full = std::size_t{1} << header_.bits;
        const std::size_t count = header_.colours_used == 0 ? full : header_.colours_used;
        if (count > 256) {
            fail(header_.at + 32, "colour count " + std::to_string(count) + " is more than 256");
        }
        const std::size_t entry = palette_indices_ ? 2 : header_.size == 12 ? 3 : 4;
        if (count > in_.remaining() / entry) {
            fail(in_.pos(), "colour table of " + std::to_string(count) + " entries needs " +
                                std::to_string(count * entry) + " bytes, only " +
                                std::to_string(in_.remaining()) + " are left");
        }
        table_.assign(256, opaque(0, 0, 0));
        table_count_ = count;
        for (std::size_t i = 0; i < count; ++i) {
            if (palette_indices_) {
                const auto index = static_cast<std::uint8_t>(in_.u16(field("palette index")));
                table_[i] = opaque(index, index, index);
            } else {
                const auto b = in_.take(entry, field("colour"));
                table_[i] = opaque(b[2], b[1], b[0]);
            }
        }
    }

    std::size_t row_of(std::size_t line) const {
        // Bottom-up unless the height is negative.
        return header_.height > 0 ? static_cast<std::size_t>(dib_.height) - 1 - line : line;
    }

    std::uint64_t stride() const {
        return (static_cast<std::uint64_t>(header_.width) * header_.bits + 31) / 32 * 4;
    }

    // Before anything is allocated: the rows must all be there.
    void check_rows() const {
        const std::uint64_t needed = stride() * static_cast<std::uint64_t>(dib_.height);
        if (needed > in_.remaining()) {
            fail(in_.pos(), "of " + std::to_string(dib_.width) + " x " +
                                std::to_string(dib_.height) + " pixels at " +
                                std::to_string(header_.bits) + " bits needs " +
                                std::to_string(needed) + " bytes, only " +
                                std::to_string(in_.remaining()) + " are left");
        }
    }

    // Before anything is allocated: the runs left in the record must be able to describe the
    // pixels the header claims.
    void check_runs() const {
        const std::uint64_t bytes = in_.remaining();
        const std::uint64_t most = kRleAllowance + kRlePixelsPerByte * bytes;
        const std::uint64_t claimed = static_cast<std::uint64_t>(dib_.width) * dib_.height;
        if (claimed > most) {
            fail(header_.at + 4, "of " + std::to_string(dib_.width) + " x " +
                                     std::to_string(dib_.height) + " pixels cannot come from " +
                                     std::to_string(bytes) + " bytes of runs (at most " +
                                     std::to_string(most) + " pixels)");
        }
    }

    void read_rows() {
        const std::uint64_t stride = this->stride();
        const std::uint64_t needed = stride * static_cast<std::uint64_t>(dib_.height);
        const std::size_t at = in_.pos();
        const auto bytes = in_.take(static_cast<std::size_t>(needed), field("pixels"));
        const auto w = static_cast<std::size_t>(dib_.width);
        for (std::size_t line = 0; line < static_cast<std::size_t>(dib_.height); ++line) {
            const std::uint8_t* row = bytes.data() + line * stride;
            const std::size_t top = row_of(line);
            std::uint32_t* out = dib_.pixels.data() + top * w;
            if (!keep_indices_) {
                for (std::size_t x = 0; x < w; ++x) out[x] = pixel(row, x);
                continue;
            }
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t bit = x * header_.bits;
                const auto index = static_cast<std::uint8_t>(
                    (row[bit / 8] >> (8 - header_.bits - bit % 8)) & ((1u << header_.bits) - 1));
                if (index >= table_count_) {
                    fail(at + line * stride + bit / 8,
                         "pixel (" + std::to_string(x) + ", " + std::to_string(top) +
                             ") has colour " + std::to_string(index) + ", but the palette has " +
                             std::to_string(table_count_));
                }
                dib_.indices[top * w + x] = index;
                out[x] = table_[index];
            }
        }
    }

    std::uint32_t pixel(const std::uint8_t* row, std::size_t x) const {
        switch (header_.bits) {
            case 1:
                return table_[(row[x / 8] >> (7 - x % 8)) & 1];
            case 4:
                return table_[(row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF];
            case 8:
                return table_[row[x]];
            case 16: {
                const std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
                return opaque(channel(v, masks_[0]), channel(v, masks_[1]), channel(v, masks_[2]));
            }
            case 24:
                return opaque(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            default: {
                const std::uint32_t v = row[4 * x] | (row[4 * x + 1] << 8) |
                                        (row[4 * x + 2] << 16) |
                                        (std::uint32_t{row[4 * x + 3]} << 24);
                if (options_.alpha && header_.compression == kRgb) return v;
                return opaque(channel(v, masks_[0]), channel(v, masks_[1]), channel(v, masks_[2]));
            }
        }
    }

    // Runs of one value, escapes for the end of a line, the end of the bitmap, a jump, or
    // literal values; pixels that a run would put outside the bitmap are dropped.
    void read_rle(bool four) {
        if (header_.height < 0) fail(header_.at + 8, "coded in runs cannot be top-down");
        const auto w = static_cast<std::size_t>(dib_.width);
        const auto h = static_cast<std::size_t>(dib_.height);
        std::size_t x = 0, line = 0;
        const auto put = [&](std::uint8_t index) {
            if (x < w && line < h) dib_.pixels[row_of(line) * w + x] = table_[index];
            ++x;
        };
        while (in_.remaining() >= 2) {
            const std::uint8_t count = in_.u8(run_field_);
            const std::uint8_t value = in_.u8(run_field_);
            if (count > 0) {
                for (int i = 0; i < count && x < w; ++i) {
                    put(four ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value);
                }
                continue;
            }
            if (value == 0) {
                x = 0;
                ++line;
            } else if (value == 1) {
                return;
            } else if (value == 2) {
                x += in_.u8(jump_field_);
                line += in_.u8(jump_field_);
            } else {
                const std::size_t bytes = four ? (value + 1) / 2 : value;
                const auto literal = in_.take(bytes, literal_field_);
                for (int i = 0; i < value; ++i) {
                    put(four ? (i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 0xF)
                             : literal[i]);
                }
                if (bytes % 2 != 0 && in_.remaining() > 0) in_.u8(padding_field_);
            }
            if (line >= h) return;
        }
    }

    Reader& in_;
    const Options& options_;
    bool palette_indices_;
    PixelBudget& budget_;
    std::string run_field_, jump_field_, literal_field_, padding_field_;
    std::size_t table_count_ = 0;
    bool keep_indices_ = false;
    Header header_;
    std::array<std::uint32_t, 3> masks_{};
    std::vector<std::uint32_t> table_;
    Bitmap dib_;
};

}  // namespace

Bitmap read(Reader& in, const Options& options, PixelBudget& budget) {
    return Decoder(in, options, budget).run();
}

}  // namespace forms::dib
