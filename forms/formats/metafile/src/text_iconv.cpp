// Code pages through iconv: a character is fed a byte at a time until iconv stops asking for
// more (a double-byte one takes two).
#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "code_page.h"

namespace forms::metafile {

namespace {

class IconvConverter final : public CodePageConverter {
  public:
    explicit IconvConverter(const char* set) : cd_(iconv_open("UTF-8", set)) {}
    ~IconvConverter() override {
        if (ready()) iconv_close(cd_);
    }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;
    bool ready() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    bool next(std::span<const std::uint8_t> bytes, std::size_t at, TextChar& one) const override {
        // No code page here has characters longer than four bytes.
        for (std::size_t length = 1; length <= 4 && at + length <= bytes.size(); ++length) {
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            char in[4];
            for (std::size_t k = 0; k < length; ++k) in[k] = static_cast<char>(bytes[at + k]);
            char out[32];
            char* in_ptr = in;
            char* out_ptr = out;
            std::size_t in_left = length;
            std::size_t out_left = sizeof out;
            const std::size_t done = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
            if (done != static_cast<std::size_t>(-1) && in_left == 0) {
                // Code pages with combining marks (1255, 1258) hold a letter back until they see
                // what follows: flushing gives it.
                iconv(cd_, nullptr, nullptr, &out_ptr, &out_left);
                one = TextChar{std::string(out, out_ptr), at, length};
                return !one.utf8.empty();
            }
            if (errno != EINVAL) return false;  // EILSEQ: not a character of the set
        }
        return false;
    }

  private:
    iconv_t cd_;
};

}  // namespace

std::unique_ptr<CodePageConverter> open_code_page(const char* set) {
    auto converter = std::make_unique<IconvConverter>(set);
    if (!converter->ready()) return nullptr;
    return converter;
}

}  // namespace forms::metafile
