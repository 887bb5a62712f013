// Feeds arbitrary text to the description compiler. Any input must end either in a
// DescriptionError or in a file whose headers agree with its length and checksum.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "metafile_walk.h"
#include "wmfgen/description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto bytes = wmfgen::compile_description(text);
        const auto m = toys_test::walk(bytes);
        std::uint16_t checksum = 0;
        for (int i = 0; i < 10; ++i) checksum ^= m.placeable[i];
        const std::size_t placeable_bytes = m.has_placeable ? 22 : 0;
        if (m.placeable[10] != checksum || m.size_words * 2 + placeable_bytes != bytes.size()) {
            std::abort();
        }
    } catch (const wmfgen::DescriptionError&) {
    }
    return 0;
}
