// Bytes from a selection's owner, as the text box receives them: the result must be valid UTF-8
// (cleaning it again changes nothing), never longer than three bytes per byte received, and the
// same whether it comes whole or in parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "selection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = forms::fltk::valid_utf8(bytes);
    if (forms::fltk::valid_utf8(text) != text || text.size() > 3 * size) std::abort();
    const std::string latin1 = forms::fltk::latin1_to_utf8(bytes);
    if (forms::fltk::valid_utf8(latin1) != latin1) std::abort();
    // Received in parts cut where the first byte says, it cleans as it does whole.
    if (size > 0) {
        const std::size_t cut = data[0] % size;
        forms::fltk::TextCleaner cleaner(forms::fltk::TextCleaner::Encoding::Utf8);
        std::string parts;
        cleaner.append(bytes.substr(0, cut), parts);
        cleaner.append(bytes.substr(cut), parts);
        cleaner.finish(parts);
        if (parts != text) std::abort();
    }
    return 0;
}
