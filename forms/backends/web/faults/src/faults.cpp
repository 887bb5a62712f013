// Faults asked for by the test page's address.
#include "forms/web/faults.h"

#include <emscripten/emscripten.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/schema.h"
#include "forms/test_hooks.h"

// clang-format off
EM_JS(char*, forms_faults_query, (), {
    const text = location.search || "";
    const size = lengthBytesUTF8(text) + 1;
    const pointer = _malloc(size);
    stringToUTF8(text, pointer, size);
    return pointer;
});
// clang-format on

namespace forms::web {

namespace {

// The parts are views into `text`, which must outlive them. Empty parts are kept: "a..b" gives
// "a", "" and "b", and an empty text gives one empty part, so the result is never empty.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto at = text.find(separator, start);
        // A count of npos takes the rest of the text, which is the last part.
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

Fault parse(std::string_view asked) {
    const auto wrong = [asked] {
        return std::invalid_argument("the address's fault \"" + std::string(asked) +
                                     "\" is not CONTROL.PROPERTY.read or .write, with an optional "
                                     "count of calls that succeed first");
    };
    const auto parts = split(asked, '.');
    if (parts.size() < 3 || parts.size() > 4 || parts[0].empty()) throw wrong();
    const auto prop = prop_from_name(parts[1]);
    if (!prop || (parts[2] != "read" && parts[2] != "write")) throw wrong();
    Fault fault{std::string(parts[0]), *prop, parts[2] == "read" ? Access::Read : Access::Write, 0};
    if (parts.size() == 4) {
        const auto count = parts[3];
        // from_chars stops at the first character that is no digit, so "3x" is refused by the
        // check on `end`, a number too large for `skip` by `error`, and "-1", which does parse, by
        // its sign.
        const auto [end, error] =
            std::from_chars(count.data(), count.data() + count.size(), fault.skip);
        if (count.empty() || error != std::errc{} || end != count.data() + count.size() ||
            fault.skip < 0) {
            throw wrong();
        }
    }
    return fault;
}

}  // namespace

std::optional<Fault> fault_from_query(std::string_view query) {
    if (query.starts_with('?')) query.remove_prefix(1);
    if (query.empty()) return std::nullopt;
    // The first pair whose key is `fault` decides; later ones are not looked at. Values are used
    // as they stand in the query, with no percent-decoding.
    for (const auto pair : split(query, '&')) {
        const auto equals = pair.find('=');
        // Without an equals sign the key is the whole pair, so a bare "fault" counts as the key
        // with an empty value, which parse() refuses by throwing.
        if (pair.substr(0, equals) != "fault") continue;
        return parse(equals == std::string_view::npos ? std::string_view{}
                                                      : pair.substr(equals + 1));
    }
    return std::nullopt;
}

void inject_address_fault(Runtime& runtime) {
    char* text = forms_faults_query();
    const std::string query = text;
    // The page's side allocated the text with _malloc, so it is freed here, once `query` holds a
    // copy. The fault's views in turn point into `query`, except for the control's name, which
    // parse() copies.
    std::free(text);
    if (const auto fault = fault_from_query(query)) TestHooks(runtime).inject(*fault);
}

}  // namespace forms::web
