// libFuzzer entry: any bytes either decode to consistent images or end in forms::icon::Error.
#include <cstdlib>

#include "forms/icon/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const forms::icon::Icon icon = forms::icon::read({data, size});
        if (icon.images.empty() || icon.images.size() > forms::icon::kMaxImages) std::abort();
        for (const forms::icon::Image& image : icon.images) {
            const auto pixels =
                static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
            if (image.width < 1 || image.width > forms::icon::kMaxDimension || image.height < 1 ||
                image.height > forms::icon::kMaxDimension || image.pixels.size() != pixels ||
                image.mask.size() != pixels ||
                (image.bit_count <= 8 && image.indices.size() != pixels)) {
                std::abort();
            }
            for (const std::uint8_t index : image.indices) {
                if (index >= image.palette.size()) std::abort();
            }
        }
    } catch (const forms::icon::Error&) {
    }
    return 0;
}
