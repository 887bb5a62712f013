// libFuzzer target: the probe's D-Bus message reader on any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "forms/a11ybus/probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        std::size_t used = 0;
        while (auto message = forms::a11ybus::read_message(bytes, used)) {
            try {
                forms::a11ybus::variant_boolean(*message);
            } catch (const forms::a11ybus::Error&) {
            }
            try {
                forms::a11ybus::string_value(*message);
            } catch (const forms::a11ybus::Error&) {
            }
            try {
                forms::a11ybus::first_string(*message);
            } catch (const forms::a11ybus::Error&) {
            }
            bytes.remove_prefix(used);
        }
    } catch (const forms::a11ybus::Error&) {
    }
    return 0;
}
