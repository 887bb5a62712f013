// Any text given to the form definition reader is either read or refused with a DefinitionError.
#include <cstdint>
#include <string_view>

#include "forms/definition.h"
#include "forms/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto definition = forms::read_definition(text, "fuzz.form");
        (void)definition.controls();
    } catch (const forms::DefinitionError&) {
    }
    return 0;
}
