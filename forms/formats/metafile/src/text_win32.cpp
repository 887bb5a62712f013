// Code pages through Windows' own conversion, which knows them by number; a character is fed a
// byte at a time until it converts.
#include <windows.h>

#include <cstddef>
#include <string>

#include "code_page.h"

namespace forms::metafile {

namespace {

// A code page by iconv's name, as Windows numbers it; 0 for none.
UINT code_page_number(const char* name) {
    const std::string set = name;
    if (set == "MACINTOSH") return 10000;
    if (set == "JOHAB") return 1361;
    if (set.rfind("CP", 0) == 0) return static_cast<UINT>(std::stoul(set.substr(2)));
    return 0;
}

class WindowsConverter final : public CodePageConverter {
  public:
    explicit WindowsConverter(const char* set) : page_(code_page_number(set)) {
        CPINFO info;
        if (page_ != 0 && !GetCPInfo(page_, &info)) page_ = 0;
    }
    bool ready() const { return page_ != 0; }

    bool next(std::span<const std::uint8_t> bytes, std::size_t at, TextChar& one) const override {
        for (std::size_t length = 1; length <= 4 && at + length <= bytes.size(); ++length) {
            wchar_t wide[8];
            const int count = MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS,
                                                  reinterpret_cast<const char*>(bytes.data() + at),
                                                  static_cast<int>(length), wide, 8);
            if (count <= 0) continue;  // not a character yet (a lead byte), or not one at all
            one = TextChar{{}, at, length};
            for (int i = 0; i < count; ++i) {
                char32_t c = wide[i];
                if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
                    c = 0x10000 + ((c - 0xD800) << 10) +
                        (static_cast<char32_t>(wide[++i]) - 0xDC00);
                }
                append_utf8(one.utf8, c);
            }
            return !one.utf8.empty();
        }
        return false;
    }

  private:
    UINT page_;
};

}  // namespace

std::unique_ptr<CodePageConverter> open_code_page(const char* set) {
    auto converter = std::make_unique<WindowsConverter>(set);
    if (!converter->ready()) return nullptr;
    return converter;
}

}  // namespace forms::metafile
