// wmf2png: renders a Windows metafile to a PNG file.
//   wmf2png [--text=draw|skip] IN.wmf OUT.png [WIDTHxHEIGHT]
// --text=skip leaves the text out (and lists it as skipped), for the shapes alone.
// Without a size, the picture's natural size at 96 DPI (from the placeable header, else the
// window extent at 1440 units per inch or its mapping mode's, else the box of what it draws),
// scaled down to fit kMaxSide. Faults of the file that still leave something to
// play (a wrong checksum, sizes in the header that disagree with the file, a missing end record,
// a record that cannot be read and so ends the picture there) are warnings, and what the player
// skipped or could not obey is listed too, all on stderr; stdout stays empty.
// Exit status: 0 done, 1 bad input or failure, 2 usage.
#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/bytes/reader.h"
#include "forms/metafile/metafile.h"
#include "forms/metafile_cairo/render.h"

namespace {

namespace mf = forms::metafile;

constexpr int kMaxSide = 4096;
constexpr std::size_t kMaxInputBytes = std::size_t{4} << 20;

struct Failure {
    std::string message;
};

std::vector<std::uint8_t> read_input(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{"cannot open " + path};
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    // Reads at most one byte past the limit, so that endless inputs stop too.
    while (bytes.size() <= kMaxInputBytes && in) {
        const std::size_t want = std::min(sizeof chunk, kMaxInputBytes + 1 - bytes.size());
        in.read(chunk, static_cast<std::streamsize>(want));
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    if (bytes.size() > kMaxInputBytes) {
        throw Failure{path + " is larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB"};
    }
    if (in.bad()) throw Failure{"cannot read " + path};
    return bytes;
}

std::optional<int> parse_side(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

mf::PixelSize parse_size(std::string_view text) {
    const auto x = text.find('x');
    const auto width = x == std::string_view::npos ? std::nullopt : parse_side(text.substr(0, x));
    const auto height = x == std::string_view::npos ? std::nullopt : parse_side(text.substr(x + 1));
    if (!width || !height) {
        throw Failure{"size \"" + std::string(text) + "\" is not WIDTHxHEIGHT"};
    }
    if (*width < 1 || *height < 1 || *width > kMaxSide || *height > kMaxSide) {
        throw Failure{"size " + std::string(text) + " is outside 1x1 to " +
                      std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide)};
    }
    return {*width, *height};
}

mf::PixelSize default_size(const mf::Metafile& picture) {
    const auto natural = mf::natural_size(picture, 96.0, mf::cairo_text_measure());
    if (!natural) {
        throw Failure{"the picture gives no size of a pixel or more; give one as WIDTHxHEIGHT"};
    }
    const double larger = std::max(natural->width, natural->height);
    if (larger <= kMaxSide) return *natural;
    const double scale = kMaxSide / larger;
    return {std::max(1, static_cast<int>(std::lround(natural->width * scale))),
            std::max(1, static_cast<int>(std::lround(natural->height * scale)))};
}

void print_warnings(const std::string& path, const mf::Metafile& picture) {
    for (const auto& warning : picture.warnings) {
        std::cerr << "wmf2png: " << path
                  << ": warning: " << forms::bytes::at_byte(warning.message, warning.offset)
                  << '\n';
    }
}

// Per file: the records it did not play, by function, then what it could not obey.
void print_report(const std::string& path, const mf::PlayResult& result) {
    for (const auto& [function, count] : result.skipped) {
        std::cerr << "wmf2png: " << path << ": skipped " << count << " x "
                  << mf::record_name(function) << '\n';
    }
    for (const auto& problem : result.problems) {
        std::cerr << "wmf2png: " << path << ": "
                  << forms::bytes::at_byte(problem.message, problem.offset) << '\n';
    }
    if (result.problems_dropped > 0) {
        std::cerr << "wmf2png: " << path << ": and " << result.problems_dropped
                  << " more problems\n";
    }
}

constexpr const char* kUsage = "usage: wmf2png [--text=draw|skip] IN.wmf OUT.png [WIDTHxHEIGHT]\n";

int run(int argc, char** argv) {
    mf::PlayOptions options;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    while (!args.empty() && args.front().starts_with("--")) {
        if (args.front() == "--text=skip") {
            options.draw_text = false;
        } else if (args.front() != "--text=draw") {
            std::cerr << "wmf2png: unknown option " << args.front() << '\n' << kUsage;
            return 2;
        }
        args.erase(args.begin());
    }
    if (args.size() < 2 || args.size() > 3) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string in_path(args[0]);
    const std::string out_path(args[1]);
    const std::optional<mf::PixelSize> requested =
        args.size() == 3 ? std::optional(parse_size(args[2])) : std::nullopt;

    const auto bytes = read_input(in_path);
    mf::Metafile picture;
    try {
        picture = mf::read(bytes);
    } catch (const mf::Error& e) {
        throw Failure{in_path + ": " + e.what()};
    }
    print_warnings(in_path, picture);
    const mf::PixelSize size = requested ? *requested : default_size(picture);

    mf::PlayResult result;
    const mf::SurfacePtr surface = mf::render(picture, size.width, size.height, &result, options);
    print_report(in_path, result);
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), out_path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw Failure{"cannot write " + out_path + ": " + cairo_status_to_string(status)};
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Failure& f) {
        std::cerr << "wmf2png: " << f.message << '\n';
    } catch (const std::exception& e) {
        std::cerr << "wmf2png: " << e.what() << '\n';
    }
    return 1;
}
