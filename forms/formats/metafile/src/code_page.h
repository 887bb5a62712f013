// The platform's code page conversion, one character at a time, behind one interface: iconv
// (text_iconv.cpp), Windows' own (text_win32.cpp), or the browser's TextDecoder in a
// web page (text_web.cpp, since the C library's iconv tables would double the page's
// size). The build chooses the one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "forms/metafile/text.h"

namespace forms::metafile {

class CodePageConverter {
  public:
    virtual ~CodePageConverter() = default;
    // One character from `bytes` at `at` into `one`: how many bytes it took and its UTF-8;
    // false when the bytes there mean nothing in the set.
    virtual bool next(std::span<const std::uint8_t> bytes, std::size_t at, TextChar& one) const = 0;
};

// A converter from the code page that iconv calls `set` ("CP1252", "MACINTOSH", "JOHAB"); null
// when the platform cannot convert it.
std::unique_ptr<CodePageConverter> open_code_page(const char* set);

// `c` as UTF-8 at the end of `out`.
void append_utf8(std::string& out, char32_t c);

}  // namespace forms::metafile
