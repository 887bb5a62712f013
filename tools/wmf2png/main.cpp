// wmf2png: renders a Windows metafile to a PNG file.
//   wmf2png [--text=draw|skip] [--] IN.wmf OUT.png [WIDTHxHEIGHT]
// --text=skip leaves the text out (and lists it as skipped), for the shapes alone. IN.wmf "-"
// is standard input, OUT.png "-" standard output (not a terminal). The PNG is written beside
// OUT.png under a temporary name and then renamed, so a failed write leaves an older OUT.png
// whole; an OUT.png that is a symbolic link is refused, one that is a device or a pipe is
// written in place.
// Without a size, the picture's natural size at 96 DPI (from the placeable header, else the
// window extent at 1440 units per inch or its mapping mode's, else the box of what it draws at
// 72 units per inch),
// scaled down to fit kMaxSide. Faults of the file that still leave something to
// play (a wrong checksum, sizes in the header that disagree with the file, a missing end record,
// a record that cannot be read and so ends the picture there) are warnings, and what the player
// skipped or could not obey is listed too, all on stderr; stdout stays empty unless it is OUT.png.
// Exit status: 0 done, 1 bad input or failure, 2 usage.
#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/bytes/reader.h"
#include "forms/metafile/metafile.h"
#include "forms/metafile_cairo/render.h"
#include "sample_version.h"

namespace {

namespace mf = forms::metafile;

constexpr int kMaxSide = 4096;
constexpr std::size_t kMaxInputBytes = std::size_t{4} << 20;

struct Failure {
    std::string message;
};

std::string reason(int error) { return std::strerror(error); }

// A file descriptor that is closed however its user ends.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes it now, and says why when the system could not.
    std::optional<int> close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? std::nullopt : std::optional(errno);
    }

  private:
    int fd_;
};

std::vector<std::uint8_t> read_input(const std::string& path) {
    const bool standard = path == "-";
    const std::string name = standard ? "standard input" : path;
    Descriptor owned(standard ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = standard ? STDIN_FILENO : owned.get();
    if (fd < 0) throw Failure{"cannot open " + name + ": " + reason(errno)};
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        throw Failure{name + " is a directory, not a metafile"};
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    // Reads at most one byte past the limit, so that endless inputs stop too.
    while (bytes.size() <= kMaxInputBytes) {
        const std::size_t want = std::min(sizeof chunk, kMaxInputBytes + 1 - bytes.size());
        const ssize_t got = ::read(fd, chunk, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Failure{"cannot read " + name + ": " + reason(errno)};
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (bytes.size() > kMaxInputBytes) {
        throw Failure{name + " is larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB"};
    }
    return bytes;
}

// The PNG's bytes go to a descriptor; the first error is kept for the message.
struct PngSink {
    int fd;
    int error = 0;
};

cairo_status_t write_png_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto& sink = *static_cast<PngSink*>(closure);
    while (length > 0 && sink.error == 0) {
        const ssize_t put = ::write(sink.fd, data, length);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            sink.error = errno;
        } else if (put == 0) {
            sink.error = EIO;
        } else {
            data += put;
            length -= static_cast<unsigned int>(put);
        }
    }
    return sink.error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Writes the PNG to fd; a failure names `name` and says the system's reason.
void write_png(cairo_surface_t* surface, int fd, const std::string& name) {
    PngSink sink{fd};
    const cairo_status_t status =
        cairo_surface_write_to_png_stream(surface, write_png_bytes, &sink);
    if (sink.error != 0) throw Failure{"cannot write " + name + ": " + reason(sink.error)};
    if (status != CAIRO_STATUS_SUCCESS) {
        throw Failure{"cannot write " + name + ": " + cairo_status_to_string(status)};
    }
}

// A temporary file beside the output, removed unless it has taken the output's name.
class TemporaryBeside {
  public:
    explicit TemporaryBeside(const std::string& out) {
        const std::filesystem::path target(out);
        path_ = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        fd_.emplace(::mkostemp(path_.data(), O_CLOEXEC));
        if (fd_->get() < 0) throw Failure{"cannot write " + out + ": " + reason(errno)};
        created_ = true;
        // As a file made by open(2) would be, not mkstemp's owner-only mode.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_->get(), 0666 & ~mask);
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;
    ~TemporaryBeside() {
        if (created_ && !renamed_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_->get(); }
    void replace(const std::string& out) {
        if (const auto error = fd_->close()) {
            throw Failure{"cannot write " + out + ": " + reason(*error)};
        }
        if (::rename(path_.c_str(), out.c_str()) != 0) {
            throw Failure{"cannot write " + out + ": " + reason(errno)};
        }
        renamed_ = true;
    }

  private:
    std::string path_;
    std::optional<Descriptor> fd_;
    bool created_ = false;
    bool renamed_ = false;
};

void write_output(cairo_surface_t* surface, const std::string& out) {
    if (out == "-") {
        if (::isatty(STDOUT_FILENO)) {
            throw Failure{"standard output is a terminal; send the PNG to a file or a pipe"};
        }
        write_png(surface, STDOUT_FILENO, "standard output");
        return;
    }
    struct stat info {};
    if (::lstat(out.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            throw Failure{out + " is a symbolic link; not replaced (name the file it points to)"};
        }
        if (S_ISDIR(info.st_mode)) throw Failure{out + " is a directory, not a file"};
        if (!S_ISREG(info.st_mode)) {
            // A device or a pipe has no older contents to keep, and cannot be renamed over.
            Descriptor fd(::open(out.c_str(), O_WRONLY | O_CLOEXEC));
            if (fd.get() < 0) throw Failure{"cannot write " + out + ": " + reason(errno)};
            write_png(surface, fd.get(), out);
            if (const auto error = fd.close()) {
                throw Failure{"cannot write " + out + ": " + reason(*error)};
            }
            return;
        }
    }
    TemporaryBeside temporary(out);
    write_png(surface, temporary.fd(), out);
    temporary.replace(out);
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
        if (function == mf::Function::Escape) continue;
        std::cerr << "wmf2png: " << path << ": skipped " << count << " x "
                  << mf::record_name(function) << '\n';
    }
    // Escapes by what they carry, which is what a reader of the report can look up.
    for (const auto& [escape, count] : result.skipped_escapes) {
        std::cerr << "wmf2png: " << path << ": skipped " << count << " x "
                  << mf::record_name(mf::Function::Escape) << " (" << mf::escape_name(escape)
                  << ")\n";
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

constexpr const char* kUsage =
    "usage: wmf2png [--text=draw|skip] [--] IN.wmf OUT.png [WIDTHxHEIGHT]\n";
constexpr const char* kHelp =
    "Renders a Windows metafile (placeable or plain) to a PNG file.\n"
    "\n"
    "  --text=draw    draw the picture's text (the default)\n"
    "  --text=skip    leave the text out, and list it as skipped\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "  --             what follows is not an option\n"
    "\n"
    "IN.wmf - reads standard input; OUT.png - writes standard output. Without WIDTHxHEIGHT\n"
    "(each from 1 to 4096) the picture's own size at 96 DPI, scaled down to fit 4096.\n"
    "Warnings, and what the picture asks that was not drawn, go to standard error.\n"
    "Exit status: 0 done, 1 bad input or a failure, 2 a wrong command line.\n";

// Help and version reach standard output, or the run fails.
int printed(std::ostream& out) {
    if (out.flush()) return 0;
    std::cerr << "wmf2png: cannot write standard output\n";
    return 1;
}

int run(int argc, char** argv) {
    mf::PlayOptions options;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::vector<std::string_view> operands;
    bool options_ended = false;
    for (const std::string_view arg : args) {
        if (options_ended || arg == "-" || !arg.starts_with('-')) {
            operands.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--help") {
            std::cout << kUsage << kHelp;
            return printed(std::cout);
        } else if (arg == "--version") {
            namespace version = sample::version;
            std::cout << "wmf2png (" << version::product_name << ") " << version::product_version
                      << '\n';
            return printed(std::cout);
        } else if (arg == "--text=skip") {
            options.draw_text = false;
        } else if (arg == "--text=draw") {
            options.draw_text = true;
        } else {
            std::cerr << "wmf2png: unknown option " << arg << '\n' << kUsage;
            return 2;
        }
    }
    args = operands;
    if (args.size() < 2 || args.size() > 3) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string in_path(args[0]);
    const std::string out_path(args[1]);
    const std::optional<mf::PixelSize> requested =
        args.size() == 3 ? std::optional(parse_size(args[2])) : std::nullopt;

    const std::string in_name = in_path == "-" ? "standard input" : in_path;
    const auto bytes = read_input(in_path);
    mf::Metafile picture;
    try {
        picture = mf::read(bytes);
    } catch (const mf::Error& e) {
        throw Failure{in_name + ": " + e.what()};
    }
    print_warnings(in_name, picture);
    const mf::PixelSize size = requested ? *requested : default_size(picture);

    mf::PlayResult result;
    const mf::SurfacePtr surface = mf::render(picture, size.width, size.height, &result, options);
    print_report(in_name, result);
    write_output(surface.get(), out_path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file size limit fails with its reason instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return run(argc, argv);
    } catch (const Failure& f) {
        std::cerr << "wmf2png: " << f.message << '\n';
    } catch (const std::exception& e) {
        std::cerr << "wmf2png: " << e.what() << '\n';
    }
    return 1;
}
