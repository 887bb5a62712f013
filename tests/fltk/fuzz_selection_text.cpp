// Bytes from a selection's owner, as the text box receives them: the result must be valid UTF-8
// (cleaning it again changes nothing) and never longer than three bytes per byte received.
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
    return 0;
}
