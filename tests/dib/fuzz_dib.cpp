// libFuzzer target: the bytes after the first are read as a DIB, the first choosing the
// options (colour usage, alpha, indices, a row count below the header's). A bitmap either
// decodes to as many pixels as it says, within the budget, or ends in forms::dib::Error.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "forms/dib/dib.h"

namespace dib = forms::dib;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    dib::Options options;
    options.colour_usage = choice & 1;
    options.alpha = (choice & 2) != 0;
    options.indices = (choice & 4) != 0;
    options.rows = choice >> 4;
    forms::bytes::Reader in(bytes, 0, bytes.size(), "the input");
    dib::PixelBudget budget(dib::kMaxPixels);
    try {
        const dib::Bitmap bitmap = dib::read(in, options, budget);
        const auto pixels = static_cast<std::uint64_t>(bitmap.width) * bitmap.height;
        if (bitmap.width < 1 || bitmap.height < 1 || pixels > dib::kMaxPixels ||
            bitmap.pixels.size() != pixels || budget.left() != dib::kMaxPixels - pixels) {
            std::abort();
        }
        if (!bitmap.indices.empty()) {
            if (bitmap.indices.size() != pixels) std::abort();
            for (const std::uint8_t index : bitmap.indices) {
                if (index >= bitmap.palette.size()) std::abort();
            }
        }
    } catch (const dib::Error&) {
    }
    return 0;
}
