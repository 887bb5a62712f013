// Code pages in a web page, through the browser's TextDecoder: the C library's iconv tables
// would double the page's size.
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <string>

#include "code_page.h"

// The bytes in the named encoding as UTF-8 into `out`: the UTF-8's length, or -1 when they are
// no whole character of it (or the browser has no such encoding).
// clang-format off
EM_JS(int, forms_decode_text, (const char* label, const unsigned char* bytes, int length,
                               char* out, int room), {
    try {
        const decoder = new TextDecoder(UTF8ToString(label), {fatal: true});
        const text = decoder.decode(HEAPU8.slice(bytes, bytes + length));
        const utf8 = new TextEncoder().encode(text);
        if (utf8.length > room) return -1;
        HEAPU8.set(utf8, out);
        return utf8.length;
    } catch (e) {
        return -1;
    }
});
// clang-format on

namespace forms::metafile {

namespace {

// The browser's name for a code page by iconv's name; nullptr for one it has no decoder for.
const char* browser_label(const std::string& set) {
    if (set == "MACINTOSH") return "macintosh";
    if (set == "CP932") return "shift_jis";
    if (set == "CP936") return "gbk";
    if (set == "CP949") return "euc-kr";
    if (set == "CP950") return "big5";
    if (set == "CP874") return "windows-874";
    if (set.size() == 6 && set.rfind("CP125", 0) == 0) {
        static const std::array<std::string, 9> windows = {
            "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254",
            "windows-1255", "windows-1256", "windows-1257", "windows-1258"};
        const int digit = set[5] - '0';
        if (digit >= 0 && digit <= 8) return windows[static_cast<std::size_t>(digit)].c_str();
    }
    return nullptr;  // JOHAB, CP437
}

class BrowserConverter final : public CodePageConverter {
  public:
    explicit BrowserConverter(const char* set) : label_(browser_label(set)) {}
    bool ready() const { return label_ != nullptr; }

    bool next(std::span<const std::uint8_t> bytes, std::size_t at, TextChar& one) const override {
        for (std::size_t length = 1; length <= 4 && at + length <= bytes.size(); ++length) {
            char out[32];
            const int count = forms_decode_text(label_, bytes.data() + at, static_cast<int>(length),
                                                out, sizeof out);
            if (count <= 0) continue;  // not a character yet (a lead byte), or not one at all
            one = TextChar{std::string(out, static_cast<std::size_t>(count)), at, length};
            return true;
        }
        return false;
    }

  private:
    const char* label_;
};

}  // namespace

std::unique_ptr<CodePageConverter> open_code_page(const char* set) {
    auto converter = std::make_unique<BrowserConverter>(set);
    if (!converter->ready()) return nullptr;
    return converter;
}

}  // namespace forms::metafile
