// libFuzzer target: any bytes are read as a metafile and, when they decode, played at two
// small sizes. Malformed input must end in forms::metafile::Error, never in a crash or a hang.
// The same bytes are also tried as the records of a file whose headers are right, so that the
// fuzzer reaches the player without first having to guess consistent header sizes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "forms/metafile/metafile.h"
#include "forms/metafile_cairo/render.h"

namespace {

namespace mf = forms::metafile;

void read_and_play(std::span<const std::uint8_t> bytes) {
    mf::Metafile picture;
    try {
        picture = mf::read(bytes);
    } catch (const mf::Error&) {
        return;
    }
    mf::picture_window(picture);
    mf::natural_size(picture);
    mf::render(picture, 64, 64);
    // A lopsided size gives other scale factors.
    mf::render(picture, 3, 97);
}

// The input as records, after a header that fits them and before an end record. The first
// byte, if any, sizes the object table.
std::vector<std::uint8_t> with_headers(std::span<const std::uint8_t> records) {
    const std::uint16_t objects = records.empty() ? 0 : records[0];
    if (!records.empty()) records = records.subspan(1);
    const std::size_t padded = records.size() + records.size() % 2;
    const std::size_t words = 9 + padded / 2 + 3;
    const auto w = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    std::vector<std::uint8_t> out;
    w(out, 1);
    w(out, 9);
    w(out, 0x0300);
    w(out, static_cast<std::uint32_t>(words & 0xFFFF));
    w(out, static_cast<std::uint32_t>(words >> 16));
    w(out, objects);
    w(out, 0xFFFF);
    w(out, 0xFFFF);
    w(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    if (records.size() % 2 != 0) out.push_back(0);
    out.insert(out.end(), {3, 0, 0, 0, 0, 0});
    return out;
}

}  // namespace

// LeakSanitizer reads this when the target is built with it: fontconfig keeps the faces it
// matched for the text of pictures for the life of the process, unreachable once Cairo has let
// them go; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    read_and_play(bytes);
    read_and_play(with_headers(bytes));
    return 0;
}
