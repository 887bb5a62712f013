// Cross-check of the metafile player against an independent renderer of the same format:
// ImageMagick's WMF reader, which interprets the file with libwmf and rasterizes it with its own
// drawing code. (libwmf's own tools serve less well: wmf2gd leaves null-pen shapes unfilled,
// squares round corners, ignores the fill mode and draws on opaque white; wmf2svg would need yet
// another renderer for its SVG.)
//
// Each toy picture is drawn by both at the same size, and the two must agree on nearly every
// pixel's coverage (drawn or left transparent) and on the colours of the flat areas inside it.
// A second table applies faults to our rendering and requires the check to catch them; a third
// gives both small files with the faults real files have, and whatever the reference draws of
// them, ours must draw too. When the reference itself fails, the failure says so, with its
// version and message, rather than reading like a disagreement.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "forms/metafile/metafile.h"
#include "forms/metafile_cairo/render.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace mf = forms::metafile;

// ---- The picture both renderers are given ----
//
// The toy file with two changes that leave what it shows alone but make ImageMagick's reading of
// it comparable with ours:
// - ImageMagick stretches the box that the drawing covers (libwmf's scan of the records) onto
//   the whole image, not the picture's window, so a picture with margins comes out enlarged. Two
//   small black squares (a hundredth of the window's side) in opposite corners of the window
//   make the drawing cover the window. Both renderers draw them, so they are compared too.
// - ImageMagick skips polylines of two points; each gets its end point repeated, which draws
//   the same line.
// The file is edited as words, not through our reader, so that a fault in the reader cannot
// reach the reference's input.

struct RawRecord {
    std::uint16_t function;
    std::vector<std::uint16_t> params;
};

struct RawFile {
    std::vector<std::uint8_t> placeable;  // 22 bytes, or none
    std::vector<std::uint8_t> header;     // 18 bytes
    std::vector<RawRecord> records;       // without the end record
};

constexpr std::uint16_t kSaveDc = 0x001E, kRestoreDc = 0x0127, kSelectObject = 0x012D,
                        kDeleteObject = 0x01F0, kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C,
                        kCreatePen = 0x02FA, kCreateBrush = 0x02FC, kPolyline = 0x0325,
                        kRectangle = 0x041B;
constexpr std::uint16_t kPsNull = 5, kBsSolid = 0;

// Records that put something on the picture.
const std::set<std::uint16_t> kDrawing = {0x0213, 0x0228, 0x012A, 0x012B, 0x0324, 0x0325, 0x0418,
                                          0x0419, 0x041B, 0x041F, 0x0429, 0x0521, 0x0538, 0x0548,
                                          0x061C, 0x061D, 0x0817, 0x081A, 0x0830, 0x0922, 0x0940,
                                          0x0A32, 0x0B23, 0x0B41, 0x0D33, 0x0F43};
// Records that take a slot in the object table.
const std::set<std::uint16_t> kCreating = {0x00F7, 0x0142, 0x01F9, 0x02FA, 0x02FB,
                                           0x02FC, 0x02FD, 0x06FE, 0x06FF};

std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    if (at + 2 > bytes.size())
        throw std::runtime_error("file cut short at byte " + std::to_string(at));
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::int16_t signed_word(std::uint16_t w) { return static_cast<std::int16_t>(w); }

RawFile split(const std::vector<std::uint8_t>& bytes) {
    RawFile file;
    std::size_t at = 0;
    if (word_at(bytes, 0) == 0xCDD7 && word_at(bytes, 2) == 0x9AC6) {
        file.placeable.assign(bytes.begin(), bytes.begin() + 22);
        at = 22;
    }
    if (bytes.size() < at + 18) throw std::runtime_error("file cut short in its header");
    file.header.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 18));
    at += 18;
    for (;;) {
        const std::uint32_t size =
            word_at(bytes, at) | (std::uint32_t{word_at(bytes, at + 2)} << 16);
        const std::uint16_t function = word_at(bytes, at + 4);
        if (size < 3) throw std::runtime_error("record size under 3 at byte " + std::to_string(at));
        if (function == 0) return file;
        RawRecord record{function, {}};
        for (std::uint32_t i = 3; i < size; ++i)
            record.params.push_back(word_at(bytes, at + 2 * i));
        file.records.push_back(std::move(record));
        at += 2 * std::size_t{size};
    }
}

std::vector<std::uint8_t> join(RawFile file) {
    std::vector<std::uint16_t> body;
    std::uint32_t largest = 3;
    file.records.push_back({0, {}});
    for (const auto& [function, params] : file.records) {
        const auto size = static_cast<std::uint32_t>(3 + params.size());
        largest = std::max(largest, size);
        body.insert(body.end(), {static_cast<std::uint16_t>(size & 0xFFFF),
                                 static_cast<std::uint16_t>(size >> 16), function});
        body.insert(body.end(), params.begin(), params.end());
    }
    const auto total = static_cast<std::uint32_t>(9 + body.size());
    auto put = [&](std::size_t at, std::uint32_t v) {
        file.header[at] = static_cast<std::uint8_t>(v & 0xFF);
        file.header[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    };
    put(6, total & 0xFFFF);
    put(8, total >> 16);
    put(12, largest & 0xFFFF);
    put(14, largest >> 16);
    std::vector<std::uint8_t> out = file.placeable;
    out.insert(out.end(), file.header.begin(), file.header.end());
    for (const auto w : body) {
        out.push_back(static_cast<std::uint8_t>(w & 0xFF));
        out.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return out;
}

RawRecord rectangle(int left, int top, int right, int bottom) {
    auto w = [](int v) { return static_cast<std::uint16_t>(v); };
    return {kRectangle, {w(bottom), w(right), w(top), w(left)}};
}

std::vector<std::uint8_t> comparable_picture(const std::vector<std::uint8_t>& bytes) {
    RawFile file = split(bytes);
    if (file.placeable.empty()) throw std::runtime_error("the toy pictures are placeable");

    // The window at the first drawing record (else the placeable box), and the object slots
    // taken by then, so that the marks' pen and brush go into free slots.
    int x = signed_word(word_at(file.placeable, 6)), y = signed_word(word_at(file.placeable, 8));
    int width = signed_word(word_at(file.placeable, 10)) - x;
    int height = signed_word(word_at(file.placeable, 12)) - y;
    std::set<int> taken;
    std::size_t first = 0;
    for (; first < file.records.size(); ++first) {
        const RawRecord& r = file.records[first];
        if (kDrawing.contains(r.function)) break;
        if (r.function == kSetWindowOrg && r.params.size() >= 2) {
            y = signed_word(r.params[0]);
            x = signed_word(r.params[1]);
        } else if (r.function == kSetWindowExt && r.params.size() >= 2) {
            height = signed_word(r.params[0]);
            width = signed_word(r.params[1]);
        } else if (kCreating.contains(r.function)) {
            int slot = 0;
            while (taken.contains(slot)) ++slot;
            taken.insert(slot);
        } else if (r.function == kDeleteObject && !r.params.empty()) {
            taken.erase(r.params[0]);
        }
    }
    std::vector<std::uint16_t> free_slots;
    for (int slot = 0; free_slots.size() < 2; ++slot) {
        if (!taken.contains(slot)) free_slots.push_back(static_cast<std::uint16_t>(slot));
    }

    const int mark_x = (width < 0 ? -1 : 1) * std::max(1, std::abs(width) / 100);
    const int mark_y = (height < 0 ? -1 : 1) * std::max(1, std::abs(height) / 100);
    const std::vector<RawRecord> marks = {
        {kSaveDc, {}},
        {kCreatePen, {kPsNull, 0, 0, 0, 0}},
        {kCreateBrush, {kBsSolid, 0, 0, 0}},  // black
        {kSelectObject, {free_slots[0]}},
        {kSelectObject, {free_slots[1]}},
        rectangle(x, y, x + mark_x, y + mark_y),
        rectangle(x + width - mark_x, y + height - mark_y, x + width, y + height),
        {kRestoreDc, {0xFFFF}},  // -1: the state saved above, with the picture's own objects
        {kDeleteObject, {free_slots[0]}},
        {kDeleteObject, {free_slots[1]}},
    };
    file.records.insert(file.records.begin() + static_cast<std::ptrdiff_t>(first), marks.begin(),
                        marks.end());
    // Two more objects may be alive at once.
    const std::uint16_t objects = static_cast<std::uint16_t>(word_at(file.header, 10) + 2);
    file.header[10] = static_cast<std::uint8_t>(objects & 0xFF);
    file.header[11] = static_cast<std::uint8_t>(objects >> 8);

    for (RawRecord& r : file.records) {
        if (r.function == kPolyline && r.params.size() == 5 && r.params[0] == 2) {
            r.params[0] = 3;
            r.params.push_back(r.params[3]);
            r.params.push_back(r.params[4]);
        }
    }
    return join(std::move(file));
}

// ---- Running the reference ----

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Runs a program without a shell, its output and errors into the files given; its exit status,
// or -1 when it could not run or was killed.
int run(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string text_of(const fs::path& path) {
    std::ifstream in(path);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The reference could not draw the picture: not a disagreement of the renderers, but a fault
// of the reference on this machine (an ImageMagick without its security updates, for one).
class ReferenceFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The first line of `convert -version`, e.g. "Version: ImageMagick 6.9.11-60 Q16 ...".
std::string reference_version() {
    static const std::string version = [] {
        const fs::path out = fs::path(SCRATCH_DIR) / "convert-version.txt";
        const fs::path err = fs::path(SCRATCH_DIR) / "convert-version-errors.txt";
        if (run({CONVERT_PATH, "-version"}, out, err) != 0) return std::string("unknown version");
        const std::string text = text_of(out);
        return text.substr(0, text.find('\n'));
    }();
    return version;
}

// A scratch folder in the build tree, removed at the end unless the test failed.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = std::string(SCRATCH_DIR) + "/crosscheck-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
        path_ = pattern;
    }
    ~ScratchDir() {
        if (::testing::Test::HasFailure()) {
            std::printf("kept %s\n", path_.c_str());
        } else {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// ---- Comparing renderings ----

// The largest difference of a colour channel.
int colour_distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0}) {
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                 static_cast<int>((b >> shift) & 0xFF)));
    }
    return d;
}

// A rendering as the comparison sees it: per pixel, whether it is drawn (at least half opaque),
// its colour without the alpha (0xRRGGBB), and whether it is flat: drawn, with the 3 x 3 pixels
// around it drawn in the same colour, away from the blends of anti-aliased edges and the thin
// lines that the two renderers draw a little differently.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> drawn;
    std::vector<std::uint32_t> colour;
    std::vector<std::uint8_t> flat;
};

Pixels pixels_of(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    Pixels p{cairo_image_surface_get_width(surface),
             cairo_image_surface_get_height(surface),
             {},
             {},
             {}};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, data + y * stride + 4 * x, 4);
            const std::uint32_t a = v >> 24;
            std::uint32_t rgb = 0;
            for (int shift : {16, 8, 0}) {
                const std::uint32_t c = a == 0 ? 0 : ((v >> shift) & 0xFF) * 255 / a;
                rgb |= std::min(c, 255u) << shift;
            }
            p.drawn.push_back(a >= 128);
            p.colour.push_back(rgb);
        }
    }
    p.flat.resize(p.drawn.size());
    for (int y = 1; y + 1 < p.height; ++y) {
        for (int x = 1; x + 1 < p.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * p.width + x;
            bool flat = true;
            for (int dy = -1; dy <= 1 && flat; ++dy) {
                for (int dx = -1; dx <= 1 && flat; ++dx) {
                    const std::size_t j = i + static_cast<std::size_t>(dy * p.width + dx);
                    flat = p.drawn[j] && colour_distance(p.colour[j], p.colour[i]) <= 8;
                }
            }
            p.flat[i] = flat;
        }
    }
    return p;
}

struct Agreement {
    long pixels = 0;     // drawn pixels looked at
    long differing = 0;  // of those, the ones with no match in the other rendering
    double share() const { return pixels == 0 ? 0.0 : 1.0 - double(differing) / double(pixels); }
};

// Whether the other rendering has, within `reach` of (x, y), a drawn pixel, and with
// `colour_tolerance` >= 0 one whose colour is that close to `colour`.
bool matched(const Pixels& other, int x, int y, int reach, std::uint32_t colour,
             int colour_tolerance) {
    for (int yy = std::max(0, y - reach); yy <= std::min(other.height - 1, y + reach); ++yy) {
        for (int xx = std::max(0, x - reach); xx <= std::min(other.width - 1, x + reach); ++xx) {
            const std::size_t i = static_cast<std::size_t>(yy) * other.width + xx;
            if (other.drawn[i] && (colour_tolerance < 0 ||
                                   colour_distance(other.colour[i], colour) <= colour_tolerance)) {
                return true;
            }
        }
    }
    return false;
}

// Compares two renderings of one size, both ways. With a negative `colour_tolerance`, coverage:
// each drawn pixel of one needs a drawn pixel near it in the other. Else colour: each flat pixel
// of one needs a pixel of that colour near it in the other. With `picture`, writes a PNG of the
// result: red where only ours is drawn, blue where only the reference is, orange where the
// colours differ, grey where they agree.
Agreement compare(const Pixels& ours, const Pixels& reference, int reach, int colour_tolerance,
                  const fs::path& picture = {}) {
    Agreement a;
    std::vector<std::uint32_t> out(ours.drawn.size(), 0xFFFFFFFFu);
    for (int y = 0; y < ours.height; ++y) {
        for (int x = 0; x < ours.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * ours.width + x;
            for (const auto& [one, other, only] : {std::tuple{&ours, &reference, 0xFFFF0000u},
                                                   std::tuple{&reference, &ours, 0xFF0000FFu}}) {
                if (!(colour_tolerance < 0 ? one->drawn[i] : one->flat[i])) continue;
                ++a.pixels;
                if (out[i] == 0xFFFFFFFFu) out[i] = 0xFFD0D0D0u;
                if (matched(*other, x, y, reach, one->colour[i], colour_tolerance)) continue;
                ++a.differing;
                out[i] = matched(*other, x, y, reach, 0, -1) ? 0xFFFF9000u : only;
            }
        }
    }
    if (!picture.empty()) {
        Surface s(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.data()),
                                                      CAIRO_FORMAT_ARGB32, ours.width, ours.height,
                                                      ours.width * 4));
        cairo_surface_write_to_png(s.get(), picture.c_str());
    }
    return a;
}

// ---- The check ----

// Size of the renderings: the longer side of each picture, in pixels, about four times the size
// the program shows them at. It also keeps pens of one logical unit (the outlines of the top and
// the wagon) under two pixels wide: ImageMagick draws those as broken hairlines at any size, and
// lines that thin have no flat pixels for the colour check to compare. (Not a whole number, so
// that rounding the size up is never a toss-up between the two renderers.)
constexpr double kLongSide = 299.5;
// Both renderers anti-alias, ImageMagick truncates pen widths, and it places the window's edges
// up to a pixel off ours, so edges lie up to a pixel apart. A pixel fails to match only when the
// other rendering has no match this near.
constexpr int kReach = 1;
// Flat pixels are solid fills, which both renderers paint in the file's colours; this (largest
// difference of a channel) allows for rounding only.
constexpr int kColourTolerance = 24;
// Shares of pixels that must find a match. Measured on the toys: coverage at least 99.85% (the
// misses are single pixels along the one-unit outlines of the top and the wagon), colour 100%.
// Each fault below leaves the colour share at 97.5% or less in the pictures that show it, most
// of them the coverage share under 99.5% as well; moving the drawing by 1% of its width (three
// pixels) is about the least that still fails.
constexpr double kMinCoverage = 0.995;
constexpr double kMinColour = 0.999;

using Fault = std::function<void(mf::Metafile&, cairo_t*, int width, int height)>;

class CrossCheck {
  public:
    // A toy picture, which is read strictly: it has nothing to tolerate.
    explicit CrossCheck(const std::string& toy)
        : CrossCheck(toy, comparable_picture(read_bytes(fs::path(TOYS_DIR) / (toy + ".wmf"))),
                     mf::Strictness::Strict) {}

    // `density`: pixels per inch, else what gives the long side kLongSide.
    CrossCheck(const std::string& name, std::vector<std::uint8_t> bytes, mf::Strictness strictness,
               std::optional<double> density = std::nullopt)
        : name_(name), bytes_(std::move(bytes)) {
        picture_ = mf::read(bytes_, strictness);
        const mf::PlaceableHeader& box = *picture_.placeable;
        const double inch_w = double(box.bounds.right - box.bounds.left) / box.units_per_inch;
        const double inch_h = double(box.bounds.bottom - box.bounds.top) / box.units_per_inch;
        // The density as written for ImageMagick, so that both compute the same size from it.
        std::snprintf(density_, sizeof density_, "%.4f",
                      density.value_or(kLongSide / std::max(inch_w, inch_h)));
        width_ = inch_w * std::strtod(density_, nullptr);
        height_ = inch_h * std::strtod(density_, nullptr);
    }

    // ImageMagick's rendering, at `density_` pixels per inch on a transparent background.
    // Throws ReferenceFailed when it draws nothing: it can say so with exit status 0.
    Pixels reference(const ScratchDir& dir) const {
        const fs::path in = dir.path() / (name_ + ".wmf");
        const fs::path out = dir.path() / (name_ + "-reference.png");
        const fs::path messages = dir.path() / (name_ + "-reference.txt");
        write_bytes(in, bytes_);
        const int status = run({CONVERT_PATH, "-density", density_, "-background", "none",
                                "wmf:" + in.string(), "png32:" + out.string()},
                               dir.path() / "convert-output.txt", messages);
        const auto failed = [&](const std::string& what) {
            return ReferenceFailed("the reference renderer failed (" + reference_version() + ", " +
                                   CONVERT_PATH + "): " + what + ": " + text_of(messages));
        };
        if (status != 0) throw failed("exit status " + std::to_string(status));
        if (!fs::exists(out)) throw failed("no image written");
        Surface s(cairo_image_surface_create_from_png(out.c_str()));
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
            throw failed("cannot read its image " + out.string());
        }
        return pixels_of(s.get());
    }

    // Ours, with `fault` applied first. ImageMagick maps the window onto width_ x height_ and
    // rounds the image up to whole pixels, and it puts pixel centres at whole coordinates where
    // Cairo has pixel corners: so this maps the window onto the same size, half a pixel in.
    Pixels ours(const Fault& fault, mf::PlayResult& result) const {
        mf::Metafile picture = picture_;
        const int w = static_cast<int>(std::ceil(width_));
        const int h = static_cast<int>(std::ceil(height_));
        Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        cairo_t* cr = cairo_create(s.get());
        cairo_translate(cr, 0.5, 0.5);
        if (fault) fault(picture, cr, w, h);
        result = mf::play(picture, cr, width_, height_);
        cairo_destroy(cr);
        return pixels_of(s.get());
    }

    const std::string& name() const { return name_; }

  private:
    std::string name_;
    std::vector<std::uint8_t> bytes_;
    mf::Metafile picture_;
    char density_[32] = {};
    double width_ = 0;
    double height_ = 0;
};

struct Result {
    Agreement coverage;
    Agreement colour;
};

// The renderings of both, compared; {} after a failure of the test. A failure of the reference
// is reported as such.
std::optional<Result> check_one(const CrossCheck& check, const ScratchDir& dir,
                                const std::string& what, const Fault& fault = {}) {
    Pixels reference;
    try {
        reference = check.reference(dir);
    } catch (const ReferenceFailed& e) {
        ADD_FAILURE() << what << ": " << e.what();
        return std::nullopt;
    }
    mf::PlayResult played;
    const Pixels ours = check.ours(fault, played);
    // The marks and their objects must fit in with the picture's own.
    EXPECT_TRUE(played.problems.empty()) << what << ": " << played.problems.front().message
                                         << " at byte " << played.problems.front().offset;
    if (ours.width != reference.width || ours.height != reference.height) {
        ADD_FAILURE() << what << ": the renderers disagree: ours is " << ours.width << "x"
                      << ours.height << ", the reference " << reference.width << "x"
                      << reference.height;
        return std::nullopt;
    }
    const Result r{compare(ours, reference, kReach, -1, dir.path() / "coverage.png"),
                   compare(ours, reference, kReach, kColourTolerance, dir.path() / "colour.png")};
    std::printf(
        "%-34s coverage: %7.3f%% match (%5ld of %6ld pixels not), colour: %7.3f%% (%5ld of "
        "%6ld)\n",
        (what + ":").c_str(), 100.0 * r.coverage.share(), r.coverage.differing, r.coverage.pixels,
        100.0 * r.colour.share(), r.colour.differing, r.colour.pixels);
    return r;
}

const char* const kToys[] = {"ball", "bear", "doll", "top", "wagon", "trike"};

class Agrees : public ::testing::TestWithParam<const char*> {};

void expect_agreement(const std::optional<Result>& r, const std::string& what) {
    if (!r) return;
    EXPECT_GE(r->coverage.share(), kMinCoverage) << what << ": the renderers disagree";
    EXPECT_GE(r->colour.share(), kMinColour) << what << ": the renderers disagree";
}

TEST_P(Agrees, WithTheReferenceRenderer) {
    ScratchDir dir;
    const CrossCheck check(GetParam());
    expect_agreement(check_one(check, dir, check.name()), check.name());
}

INSTANTIATE_TEST_SUITE_P(Toys, Agrees, ::testing::ValuesIn(kToys),
                         [](const auto& info) { return std::string(info.param); });

// ---- Faults the check must catch ----
//
// Each fault is applied to our rendering only, as a stand-in for a player with that bug; the
// reference is unchanged. A fault need not show in every picture (a mirror image of a
// symmetric toy covers the same pixels), so each names the toys that must reveal it.

void drop_polygons(mf::Metafile& picture) {
    std::erase_if(picture.records, [](const mf::Record& r) {
        return std::holds_alternative<mf::Polygon>(r.body) ||
               std::holds_alternative<mf::PolyPolygon>(r.body);
    });
}

void fill_mode_everywhere(mf::Metafile& picture, mf::PolyFillMode mode) {
    const auto value = static_cast<std::uint16_t>(mode);
    for (mf::Record& r : picture.records) {
        if (auto* m = std::get_if<mf::SetPolyFillMode>(&r.body)) m->mode = value;
    }
    mf::Record first;
    first.function = mf::Function::SetPolyFillMode;
    first.body = mf::SetPolyFillMode{value};
    picture.records.insert(picture.records.begin(), first);
}

struct FaultCase {
    const char* name;
    Fault fault;
    std::vector<const char*> revealed_by;
};

const FaultCase kFaults[] = {
    {"y_mirrored",
     [](mf::Metafile&, cairo_t* cr, int, int h) {
         cairo_translate(cr, 0, h - 1);
         cairo_scale(cr, 1, -1);
     },
     {"ball", "bear", "doll", "top", "wagon", "trike"}},
    // The bear and the doll are symmetric about a vertical line.
    {"x_mirrored",
     [](mf::Metafile&, cairo_t* cr, int w, int) {
         cairo_translate(cr, w - 1, 0);
         cairo_scale(cr, -1, 1);
     },
     {"ball", "top", "wagon", "trike"}},
    {"polygons_dropped",
     [](mf::Metafile& p, cairo_t*, int, int) { drop_polygons(p); },
     {"ball", "bear", "doll", "top", "wagon", "trike"}},
    // Only the tricycle has shapes whose fill the rule decides: its wheels are rings whose two
    // outlines run the same way round, so winding fills the hole. (The wagon's winding stars
    // differ from alternate ones only in their middles, which the hub caps cover.)
    {"winding_for_alternate",
     [](mf::Metafile& p, cairo_t*, int, int) {
         fill_mode_everywhere(p, mf::PolyFillMode::Winding);
     },
     {"trike"}},
    {"window_2_percent_large",
     [](mf::Metafile&, cairo_t* cr, int, int) { cairo_scale(cr, 1.02, 1.02); },
     {"ball", "bear", "doll", "top", "wagon", "trike"}},
    {"window_origin_2_percent_out",
     [](mf::Metafile&, cairo_t* cr, int w, int) { cairo_translate(cr, 0.02 * w, 0); },
     {"ball", "bear", "doll", "top", "wagon", "trike"}},
};

struct FaultInToy {
    const FaultCase* fault;
    const char* toy;
};

void PrintTo(const FaultInToy& c, std::ostream* os) { *os << c.fault->name << " in " << c.toy; }

std::vector<FaultInToy> faults_in_toys() {
    std::vector<FaultInToy> all;
    for (const FaultCase& f : kFaults) {
        for (const char* toy : f.revealed_by) all.push_back({&f, toy});
    }
    return all;
}

class Reveals : public ::testing::TestWithParam<FaultInToy> {};

TEST_P(Reveals, FaultInOurRendering) {
    ScratchDir dir;
    const CrossCheck check(GetParam().toy);
    const FaultCase& fault = *GetParam().fault;
    const auto r = check_one(check, dir, check.name() + " " + fault.name, fault.fault);
    if (r) {
        EXPECT_FALSE(r->coverage.share() >= kMinCoverage && r->colour.share() >= kMinColour);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, Reveals, ::testing::ValuesIn(faults_in_toys()),
                         [](const auto& info) {
                             return std::string(info.param.fault->name) + "_" + info.param.toy;
                         });

// ---- Faults of real files ----
//
// A small picture of our own (a red rectangle and a blue ellipse, with the reference's corner
// marks) with each fault that real files have and that our reader tolerates. Where the
// reference draws something, ours must agree with it; where it refuses the file, there is
// nothing to compare (the reader's own tests check what ours plays).

// The placeable header's checksum: the XOR of its first ten words, in its last.
void stamp_checksum(std::vector<std::uint8_t>& placeable) {
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i < 20; i += 2) checksum ^= word_at(placeable, i);
    placeable[20] = static_cast<std::uint8_t>(checksum & 0xFF);
    placeable[21] = static_cast<std::uint8_t>(checksum >> 8);
}

std::vector<std::uint8_t> small_picture() {
    auto w = [](int v) { return static_cast<std::uint16_t>(v); };
    std::vector<std::uint8_t> placeable = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 200,
                                           0,    100,  0,    96,   0, 0, 0, 0, 0, 0, 0};
    stamp_checksum(placeable);
    RawFile file;
    file.placeable = placeable;
    file.header = {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
    file.records = {
        {kCreatePen, {kPsNull, 0, 0, 0, 0}},
        {kSelectObject, {0}},
        {kCreateBrush, {kBsSolid, 0x00FF, 0x0000, 0}},  // red
        {kSelectObject, {1}},
        rectangle(10, 10, 90, 90),
        {kDeleteObject, {1}},
        {kCreateBrush, {kBsSolid, 0x0000, 0x00FF, 0}},  // blue
        {kSelectObject, {1}},
        {0x0418, {w(90), w(190), w(10), w(110)}},  // META_ELLIPSE: bottom, right, top, left
    };
    return comparable_picture(join(std::move(file)));
}

// The metafile's size in words, at byte 28 after the placeable header.
void set_size_words(std::vector<std::uint8_t>& bytes, std::uint32_t words) {
    for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<std::uint8_t>(words >> (8 * i));
}
std::uint32_t size_words(const std::vector<std::uint8_t>& bytes) {
    return word_at(bytes, 28) | (std::uint32_t{word_at(bytes, 30)} << 16);
}

struct FileFault {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> apply;
};

void PrintTo(const FileFault& f, std::ostream* os) { *os << f.name; }

const FileFault kFileFaults[] = {
    {"wrong_placeable_checksum", [](auto& b) { b[20] ^= 0x5A; }},
    {"header_size_beyond_the_file", [](auto& b) { set_size_words(b, size_words(b) + 50); }},
    {"header_size_short_of_the_records", [](auto& b) { set_size_words(b, size_words(b) - 8); }},
    {"no_end_record",
     [](auto& b) {
         b.resize(b.size() - 6);
         set_size_words(b, size_words(b) - 3);
     }},
};

class FaultyFile : public ::testing::TestWithParam<FileFault> {};

TEST_P(FaultyFile, WhatTheReferenceDrawsOursDrawsToo) {
    ScratchDir dir;
    std::vector<std::uint8_t> bytes = small_picture();
    GetParam().apply(bytes);
    const CrossCheck check(GetParam().name, bytes, mf::Strictness::Lenient);
    try {
        check.reference(dir);
    } catch (const ReferenceFailed& e) {
        std::printf("%s: the reference does not draw it: %s\n", GetParam().name, e.what());
        return;
    }
    expect_agreement(check_one(check, dir, GetParam().name), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Tolerated, FaultyFile, ::testing::ValuesIn(kFileFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Bitmaps and text ----
//
// ImageMagick draws bitmaps and text at 72 pixels to its inch whatever the density asked for
// (and its glyphs a quarter smaller than the font's height says), so bitmaps are compared at a
// density of 72, where its bitmaps and shapes agree with each other, and text by where it
// stands, not by its size.

std::uint16_t word16(int v) { return static_cast<std::uint16_t>(v); }

constexpr std::uint16_t kStretchDib = 0x0F43, kCreateFont = 0x02FB, kTextOut = 0x0521,
                        kSetTextAlign = 0x012E, kSetBkMode = 0x0102, kSetTextColor = 0x0209;

// A placeable file of `width` x `height` units at 96 to the inch holding `records`.
std::vector<std::uint8_t> picture_of(int width, int height, std::vector<RawRecord> records,
                                     int objects) {
    std::vector<std::uint8_t> placeable{0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0,
                                        0,    0,    0,    96,   0, 0, 0, 0, 0, 0, 0};
    placeable[10] = static_cast<std::uint8_t>(width & 0xFF);
    placeable[11] = static_cast<std::uint8_t>(width >> 8);
    placeable[12] = static_cast<std::uint8_t>(height & 0xFF);
    placeable[13] = static_cast<std::uint8_t>(height >> 8);
    stamp_checksum(placeable);
    RawFile file;
    file.placeable = placeable;
    file.header = {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, static_cast<std::uint8_t>(objects),
                   0, 0, 0, 0, 0, 0, 0};
    file.records = std::move(records);
    return join(std::move(file));
}

std::vector<std::uint16_t> as_words(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        words.push_back(
            static_cast<std::uint16_t>(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0)));
    }
    return words;
}

// A 64 x 64 bitmap of four 32 x 32 blocks (red, green over blue, yellow) at `bits` a pixel,
// drawn near its own size: ImageMagick smooths what it enlarges, which blurs the edges of the
// blocks over as many pixels as it enlarges by. No white: it leaves white pixels transparent.
std::vector<std::uint8_t> blocks(int bits) {
    const std::uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    std::vector<std::uint8_t> dib;
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) dib.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const int table = bits <= 8 ? 1 << bits : 0;
    put(40, 4);
    put(64, 4);
    put(64, 4);
    put(1, 2);
    put(static_cast<std::uint32_t>(bits), 2);
    dib.resize(dib.size() + 24, 0);  // compression, image size, resolutions, colour counts
    for (int i = 0; i < table; ++i) put(i < 4 ? colours[i] : 0, 4);  // B, G, R, 0 as stored
    const int stride = (64 * bits + 31) / 32 * 4;
    for (int line = 0; line < 64; ++line) {  // bottom-up: the blue and white half first
        std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
        for (int x = 0; x < 64; ++x) {
            const int index = (line < 32 ? 2 : 0) + (x < 32 ? 0 : 1);
            const std::uint32_t c = colours[index];
            switch (bits) {
                case 1:  // two colours: red where the block is red or yellow, else green
                    if (index == 1 || index == 2)
                        row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                    break;
                case 4:
                    row[x / 2] |= static_cast<std::uint8_t>(index << (x % 2 == 0 ? 4 : 0));
                    break;
                case 8:
                    row[x] = static_cast<std::uint8_t>(index);
                    break;
                case 16: {
                    const int v = ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31);
                    row[2 * x] = static_cast<std::uint8_t>(v & 0xFF);
                    row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                    break;
                }
                default:
                    for (int k = 0; k < bits / 8 && k < 3; ++k) {
                        row[static_cast<std::size_t>(x * bits / 8 + k)] =
                            static_cast<std::uint8_t>(c >> (8 * k));
                    }
                    break;
            }
        }
        dib.insert(dib.end(), row.begin(), row.end());
    }
    return dib;
}

RawRecord stretch_dib(int x, int y, int width, int height, const std::vector<std::uint8_t>& dib) {
    std::vector<std::uint16_t> params{0x0020,         0x00CC,        0,         64,       64, 0, 0,
                                      word16(height), word16(width), word16(y), word16(x)};
    const auto words = as_words(dib);
    params.insert(params.end(), words.begin(), words.end());
    return {kStretchDib, params};
}

TEST(AgreesOnBitmaps, OfEachPixelSize) {
    ScratchDir dir;
    std::vector<RawRecord> records;
    const int depths[] = {1, 4, 8, 16, 24, 32};
    for (int i = 0; i < 6; ++i)
        records.push_back(stretch_dib(i % 3 * 100, i / 3 * 100, 100, 100, blocks(depths[i])));
    const CrossCheck check("bitmaps", comparable_picture(picture_of(300, 200, records, 4)),
                           mf::Strictness::Strict, 72.0);
    expect_agreement(check_one(check, dir, check.name()), check.name());
}

// Arcs and pies, lines from the current position, and the two region records that ImageMagick
// draws as the format says (META_PAINTREGION with the selected brush, META_FILLREGION with a brush
// object; painted first, since ImageMagick leaves the fill's brush selected). Left out: chords,
// whose chord it draws on past the ellipse, META_FRAMEREGION, which it outlines one pixel wide
// whatever the frame's width and height, META_INVERTREGION, which it does not draw, palette-index
// colours, which it draws black, and pattern brushes and old device bitmaps, of which it reads no
// pixels. Flood fills are left out too: ImageMagick 6.9.11 refuses a file holding META_FLOODFILL
// ("Bad record - unexpectedly short!", reading one word more than the record holds), fills to a
// border with the border's colour, and does not fill a surface at all; nor does it mirror a
// right-to-left META_SETLAYOUT.
TEST(AgreesOnArcsLinesAndRegions, AsTheFormatDrawsThem) {
    ScratchDir dir;
    const auto w = [](int v) { return word16(v); };
    // Arcs: bottom, right, top, left of the box after the end and start points (y, x each).
    const auto arc = [&](std::uint16_t function, int left, int top, int right, int bottom,
                         mf::Point start, mf::Point end) {
        return RawRecord{
            function,
            {w(end.y), w(end.x), w(start.y), w(start.x), w(bottom), w(right), w(top), w(left)}};
    };
    // A region of one scan (chain, type, object count, size, scans, largest scan, bounds, the
    // scan's count, top, bottom, left, right and count again).
    const auto region = [&](int left, int top, int right, int bottom) {
        return RawRecord{0x06FF,
                         {0, 6, 0, 0, 34, 1, 2, w(left), w(top), w(right), w(bottom), 2, w(top),
                          w(bottom), w(left), w(right), 2}};
    };
    const std::vector<RawRecord> records{
        {kCreatePen, {0, 4, 0, 0x0000, 0x0080}},        // slot 0: navy, 4 wide
        {kCreateBrush, {kBsSolid, 0xC8FF, 0x0000, 0}},  // slot 1: orange
        {kSelectObject, {0}},
        {kSelectObject, {1}},
        arc(0x0817, 10, 10, 90, 90, {90, 50}, {10, 50}),      // META_ARC: the upper half
        arc(0x081A, 110, 10, 190, 90, {190, 50}, {150, 10}),  // META_PIE: a quarter
        {0x0214, {w(110), w(10)}},                            // META_MOVETO 10,110
        {0x0213, {w(180), w(90)}},                            // META_LINETO 90,180
        {0x0213, {w(110), w(170)}},
        region(110, 120, 180, 190),                     // slot 2
        {0x012B, {2}},                                  // META_PAINTREGION with the orange brush
        region(200, 110, 290, 190),                     // slot 3
        {kCreateBrush, {kBsSolid, 0x0000, 0x00FF, 0}},  // slot 4: blue
        {0x0228, {3, 4}},                               // META_FILLREGION, region 3 with brush 4
    };
    const CrossCheck check("arcs_lines_and_regions",
                           comparable_picture(picture_of(300, 200, records, 5)),
                           mf::Strictness::Strict);
    expect_agreement(check_one(check, dir, check.name()), check.name());
}

// Where a text's ink stands in a rendering: the box of its blue pixels.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Ink ink_in(const Pixels& p, std::uint32_t rgb) {
    Ink ink;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * p.width + x;
            if (!p.drawn[i] || colour_distance(p.colour[i], rgb) > 96) continue;
            ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
                   std::max(ink.bottom, y)};
        }
    }
    return ink;
}
Ink blue_ink(const Pixels& p) { return ink_in(p, 0x0000FF); }

// Left and centred text, on its top or its baseline. Not right-aligned text, which ImageMagick
// lets run past its reference point, nor text on its bottom edge, which it puts on the baseline
// instead (below the descenders is where the format puts it; the player's own tests check both).
TEST(AgreesOnText, WhereItStands) {
    struct Case {
        const char* name;
        std::uint16_t align;
        int x, y;
        int Ink::*horizontal;  // the edge the alignment fixes; nullptr: the centre
    };
    const Case cases[] = {
        {"left_top", 0, 20, 20, &Ink::left},
        {"left_baseline", 24, 20, 60, &Ink::left},
        {"centre_baseline", 24 | 6, 100, 60, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::vector<std::uint16_t> font{
            word16(-30), 0, 0, 0, 400, 0, 0, 0, 0, 'A' | ('r' << 8), 'i' | ('a' << 8), 'l'};
        font.resize(9 + 16, 0);
        const std::vector<RawRecord> records{
            {kCreateFont, font},        {kSelectObject, {0}},
            {kSetBkMode, {1}},          {kSetTextColor, {0x0000, 0x00FF}},  // blue
            {kSetTextAlign, {c.align}}, {kTextOut, {2, 'H' | ('H' << 8), word16(c.y), word16(c.x)}},
        };
        const CrossCheck check(c.name, comparable_picture(picture_of(200, 100, records, 4)),
                               mf::Strictness::Strict, 96.0);
        Pixels reference;
        try {
            reference = check.reference(dir);
        } catch (const ReferenceFailed& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        mf::PlayResult played;
        const Ink theirs = blue_ink(reference);
        const Ink ours = blue_ink(check.ours({}, played));
        ASSERT_GE(theirs.right, 0) << "the reference drew no text";
        ASSERT_GE(ours.right, 0) << "we drew no text";
        std::printf("%-16s ours %d,%d-%d,%d, the reference %d,%d-%d,%d\n", c.name, ours.left,
                    ours.top, ours.right, ours.bottom, theirs.left, theirs.top, theirs.right,
                    theirs.bottom);
        // The baseline: the bottom of letters without descenders.
        EXPECT_NEAR(ours.bottom, theirs.bottom, 2);
        if (c.horizontal != nullptr) {
            EXPECT_NEAR(ours.*c.horizontal, theirs.*c.horizontal, 2);
        } else {
            EXPECT_NEAR(ours.left + ours.right, theirs.left + theirs.right, 4);
        }
    }
}

// A plain file that gives no window and draws text alone is framed by its text, measured with
// the faces the player draws with. Its height is within a tenth of ImageMagick's frame at the
// same density. Its width cannot be: ImageMagick (libwmf) takes a frame's width from the texts'
// reference points alone and cuts the text off there, and given room it draws this text at
// about two thirds of the size its own frame's height allows for (the file's 20 points), so
// neither its frame nor its ink is the text's width. That first fact is checked, so that a
// reference that comes to frame by the text shows here; ours is checked against the player's
// own measure of the longest line and against its own rendering, which holds the text whole.
TEST(AgreesOnFraming, APlainFileOfTextWithoutAWindow) {
    ScratchDir dir;
    const fs::path fixture = fs::path(FIXTURES_DIR) / "plain-text.wmf";
    const auto bytes = read_bytes(fixture);
    const fs::path out = dir.path() / "plain-text.png";
    const int status =
        run({CONVERT_PATH, "-density", "96", "wmf:" + fixture.string(), "png32:" + out.string()},
            dir.path() / "out.txt", dir.path() / "err.txt");
    ASSERT_EQ(status, 0) << "the reference renderer failed (" << reference_version()
                         << "): " << text_of(dir.path() / "err.txt");
    Surface reference(cairo_image_surface_create_from_png(out.c_str()));
    ASSERT_EQ(cairo_surface_status(reference.get()), CAIRO_STATUS_SUCCESS);
    const int their_width = cairo_image_surface_get_width(reference.get());
    const int their_height = cairo_image_surface_get_height(reference.get());
    const mf::Metafile picture = mf::read(bytes);
    const auto measure = mf::cairo_text_measure();
    const auto ours = mf::natural_size(picture, 96, measure);
    ASSERT_TRUE(ours);
    std::printf("plain text: ours %d x %d, the reference %d x %d\n", ours->width, ours->height,
                their_width, their_height);
    EXPECT_NEAR(ours->height, their_height, 0.1 * their_height);

    // The reference points' span, and the texts' right ends as the player measures them, at 96
    // pixels for 72 units.
    const double scale = 96.0 / 72.0;
    std::optional<mf::LogFont> font;
    double left = 1e9, right = -1e9, right_end = -1e9;
    for (const auto& record : picture.records) {
        if (const auto* f = std::get_if<mf::CreateFont>(&record.body)) font = f->font;
        const auto* text = std::get_if<mf::TextOut>(&record.body);
        if (text == nullptr) continue;
        const auto size = measure(font.value_or(mf::LogFont{}), text->bytes);
        ASSERT_TRUE(size);
        left = std::min<double>(left, text->origin.x);
        right = std::max<double>(right, text->origin.x);
        right_end = std::max(right_end, text->origin.x + size->width);
    }
    EXPECT_NEAR(their_width, (right - left) * scale, 1)
        << "the reference now frames by more than the reference points: compare the widths";
    EXPECT_NEAR(ours->width, (right_end - left) * scale, 2);
    const auto drawn = mf::render(picture, ours->width, ours->height);
    const Ink our_text = ink_in(pixels_of(drawn.get()), 0x000000);
    EXPECT_LE(our_text.left, 3);
    EXPECT_GE(our_text.right, ours->width - 4);
}

}  // namespace
