// Decoding and rendering metafile pictures at the size of a toy image on screen (65 x 73
// pixels), directly and through the picture cache; and a 100 KB picture of text and a bitmap
// from its bytes to its pixels, beside ImageMagick converting the same file where it is found.
// A picture of every record family from its bytes to its pixels, beside ImageMagick too.
// Besides a hand-made picture of about the toy pictures' size, every .wmf file under the picture
// directory is measured when present.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "forms/metafile/metafile.h"
#include "forms/metafile_cairo/picture_cache.h"
#include "forms/metafile_cairo/render.h"
#include "wmfgen/metafile_builder.h"

extern char** environ;

namespace {

namespace mf = forms::metafile;

constexpr int kWidth = 65;
constexpr int kHeight = 73;

// About 200 records and 6 KB, like the toy pictures: outlined shapes of 8 to 30 points in a
// 1000-unit window, a few ellipses, round rectangles and lines, with pens and brushes made,
// selected and deleted for each shape.
std::vector<std::uint8_t> medium_picture() {
    wmfgen::MetafileBuilder w(1000, 1100, 1440);
    w.set_window_org(0, 0);
    w.set_window_ext(1000, 1100);
    const auto at = [](double v) { return static_cast<std::int16_t>(v); };
    for (int i = 0; i < 40; ++i) {
        const auto shade = static_cast<std::uint8_t>(i * 6);
        const auto pen = w.create_pen(wmfgen::PenStyle::Solid, at(i % 3), {0, 0, 0});
        w.select_object(pen);
        const auto brush =
            w.create_brush(i % 7 == 0 ? wmfgen::BrushStyle::Hatched : wmfgen::BrushStyle::Solid,
                           {shade, 120, static_cast<std::uint8_t>(255 - shade)},
                           static_cast<wmfgen::Hatch>(i % 6));
        w.select_object(brush);
        w.set_poly_fill_mode(i % 2 == 0 ? wmfgen::PolyFillMode::Alternate
                                        : wmfgen::PolyFillMode::Winding);
        // A lumpy outline around a centre, as a drawn part of a toy would be.
        const int points = 8 + (i * 7) % 23;
        const double cx = 150 + (i * 97) % 700, cy = 150 + (i * 61) % 800;
        const double radius = 60 + (i * 13) % 140;
        std::vector<wmfgen::Point> polygon;
        for (int k = 0; k < points; ++k) {
            const double angle = 6.283185307 * k / points;
            const double r = radius * (k % 2 == 0 ? 1.0 : 0.8);
            polygon.push_back({at(cx + r * std::cos(angle)), at(cy + r * std::sin(angle))});
        }
        w.polygon(polygon);
        if (i % 4 == 0) {
            const wmfgen::Point line[] = {
                {at(i * 20), 0}, {at(1000 - i * 20), 1100}, {500, at(i * 25)}};
            w.polyline(line);
        }
        if (i % 8 == 0) w.ellipse({at(i * 10), at(i * 12), at(300 + i * 10), at(400 + i * 12)});
        if (i % 16 == 0) w.round_rect({100, 100, 900, 1000}, 80, 60);
        w.delete_object(pen);
        w.delete_object(brush);
    }
    return w.finish();
}

// About 100 KB: a 180 x 180 photograph-like bitmap (most of the bytes), forty lines of text in
// two faces, and a frame of shapes, in a 1440-unit-an-inch window of 6 x 4 inches.
std::vector<std::uint8_t> text_and_bitmap_picture() {
    wmfgen::MetafileBuilder w(8640, 5760, 1440);
    w.set_window_org(0, 0);
    w.set_window_ext(8640, 5760);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 180; ++x) {
            const auto r = static_cast<std::uint32_t>(128 + 127 * std::sin(x * 0.07));
            const auto g = static_cast<std::uint32_t>(128 + 127 * std::cos(y * 0.05));
            const auto b = static_cast<std::uint32_t>((x * y) & 0xFF);
            pixels.push_back(r << 16 | g << 8 | b);
        }
    }
    w.stretch_dib({360, 360, 4680, 5400}, 180, 180, pixels);
    const auto pen = w.create_pen(wmfgen::PenStyle::Solid, 30, {0, 0, 80});
    w.select_object(pen);
    const auto brush = w.create_brush(wmfgen::BrushStyle::Null, {});
    w.select_object(brush);
    w.rectangle({180, 180, 8460, 5580});
    w.set_bk_mode(wmfgen::BkMode::Transparent);
    w.set_text_colour({20, 20, 60});
    const char* faces[] = {"Times New Roman", "Arial"};
    for (int i = 0; i < 40; ++i) {
        wmfgen::Font font;
        font.face = faces[i % 2];
        font.height = static_cast<std::int16_t>(-120 - (i % 4) * 20);
        font.weight = i % 3 == 0 ? 700 : 400;
        const auto f = w.create_font(font);
        w.select_object(f);
        w.text_out({4900, static_cast<std::int16_t>(400 + i * 130)},
                   "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog");
        w.delete_object(f);
    }
    return w.finish();
}

// Every family of records at once, 6 x 4 inches at 96 units an inch: shapes and lines, the
// window and viewport, text, the clip and regions, each bitmap record (device-independent and
// old device bitmaps, a 96 x 96 photograph-like one among them), META_PATBLT, the three kinds
// of pattern brush, a palette with colours and a bitmap naming its entries, flood fills of both
// kinds, escapes and a right-to-left layout.
std::vector<std::uint8_t> every_family_picture() {
    using wmfgen::Bitmap;
    using wmfgen::BitmapRecordKind;
    namespace fn = forms::metafile;
    wmfgen::MetafileBuilder w(576, 384, 96);
    w.set_map_mode(wmfgen::MapMode::Anisotropic);
    w.set_window_org(0, 0);
    w.set_window_ext(576, 384);
    w.set_viewport_org(0, 0);
    w.set_viewport_ext(576, 384);
    const auto pen = w.create_pen(wmfgen::PenStyle::Solid, 2, {0, 0, 80});
    const auto dashed = w.create_pen(wmfgen::PenStyle::Dash, 1, {80, 0, 0});
    const auto solid = w.create_brush(wmfgen::BrushStyle::Solid, {255, 200, 0});
    const auto hatch =
        w.create_brush(wmfgen::BrushStyle::Hatched, {0, 0, 255}, wmfgen::Hatch::DiagonalCross);
    w.select_object(pen);
    w.select_object(solid);
    for (int i = 0; i < 4; ++i) {
        const auto x = static_cast<std::int16_t>(10 + 70 * i);
        const wmfgen::Point triangle[] = {{x, 60},
                                          {static_cast<std::int16_t>(x + 25), 10},
                                          {static_cast<std::int16_t>(x + 50), 60}};
        w.polygon(triangle);
        w.ellipse({x, 70, static_cast<std::int16_t>(x + 50), 110});
        w.round_rect({x, 120, static_cast<std::int16_t>(x + 50), 160}, 12, 12);
        w.arc(fn::Function::Pie, {x, 170, static_cast<std::int16_t>(x + 50), 210},
              {static_cast<std::int16_t>(x + 50), 190}, {x, 190});
        w.move_to({x, 215});
        w.line_to({static_cast<std::int16_t>(x + 50), 215});
        w.set_pixel({x, 218}, {255, 0, 0});
    }
    w.select_object(dashed);
    w.select_object(hatch);
    w.set_bk_mode(wmfgen::BkMode::Opaque);
    w.set_bk_colour({255, 255, 200});
    w.rectangle({290, 10, 370, 60});
    w.save_dc();
    w.intersect_clip_rect({290, 70, 370, 110});
    w.exclude_clip_rect({310, 80, 350, 100});
    w.ellipse({280, 60, 380, 120});
    w.restore_dc(-1);
    const wmfgen::Rect boxes[] = {{290, 130, 330, 160}, {300, 160, 320, 200}};
    const auto region = w.create_region(boxes);
    w.fill_region(region, solid);
    w.frame_region(region, hatch, 3, 3);
    w.invert_region(region);
    wmfgen::Font font;
    font.face = "Arial";
    font.height = -14;
    const auto face = w.create_font(font);
    w.select_object(face);
    w.set_bk_mode(wmfgen::BkMode::Transparent);
    for (int i = 0; i < 6; ++i) {
        w.text_out({390, static_cast<std::int16_t>(10 + 18 * i)},
                   "Line " + std::to_string(i) + " of every family");
    }
    const std::int16_t advances[] = {9, 9, 9, 9, 9, 9};
    w.ext_text_out({390, 120}, forms::metafile::kTextOpaque, {390, 120, 570, 136}, "Spaced",
                   advances);
    Bitmap photo{Bitmap::Kind::Colours, 96, 96, {}};
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 96; ++x) {
            const auto r = static_cast<std::uint32_t>(128 + 127 * std::sin(x * 0.1));
            const auto g = static_cast<std::uint32_t>(128 + 127 * std::cos(y * 0.08));
            photo.pixels.push_back(r << 16 | g << 8 | static_cast<std::uint32_t>((x * y) & 0xFF));
        }
    }
    w.bitmap(BitmapRecordKind::StretchDib, {10, 230, 150, 370}, photo);
    w.bitmap(BitmapRecordKind::DibStretchBlt, {160, 230, 220, 290}, photo);
    w.bitmap(BitmapRecordKind::DibBitBlt, {230, 230, 326, 326}, photo);
    w.bitmap(BitmapRecordKind::StretchBlt, {160, 300, 220, 370}, photo);
    const Bitmap bits{
        Bitmap::Kind::Bits, 8, 8, {1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0,
                                   1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,
                                   1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1}};
    w.set_text_colour({128, 0, 0});
    w.bitmap(BitmapRecordKind::BitBlt, {336, 230, 344, 238}, bits);
    w.bitmap(BitmapRecordKind::SetDibToDev, {350, 230, 358, 238}, bits);
    w.pat_blt({336, 250, 380, 290}, 0x00F00021);
    w.pat_blt({346, 260, 370, 280}, 0x00550009);
    const std::uint8_t checks[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    const wmfgen::Colour entries[] = {{200, 0, 0}, {0, 160, 0}, {0, 0, 200}};
    const auto palette = w.create_palette(entries);
    w.select_palette(palette);
    w.realize_palette();
    const Bitmap indices{Bitmap::Kind::Indices, 3, 3, {0, 1, 2, 1, 2, 0, 2, 0, 1}};
    const auto brushes = {w.create_mono_pattern_brush(checks), w.create_dib_pattern_brush(indices),
                          w.create_device_pattern_brush(bits)};
    std::int16_t x = 390;
    for (const auto brush : brushes) {
        w.select_object(brush);
        w.rectangle({x, 150, static_cast<std::int16_t>(x + 55), 220});
        x = static_cast<std::int16_t>(x + 60);
    }
    const auto by_index = w.create_brush(wmfgen::BrushStyle::Solid, wmfgen::palette_entry(1));
    w.select_object(by_index);
    w.rectangle({390, 230, 570, 300});
    w.bitmap(BitmapRecordKind::StretchDib, {390, 310, 570, 370}, indices);
    // Flood fills: the first ellipse's yellow replaced, the first triangle filled to its outline;
    // escapes that only talk to a printer; a right-to-left stretch.
    w.escape(0x000A, "STARTDOC");
    const auto green = w.create_brush(wmfgen::BrushStyle::Solid, {0, 160, 0});
    w.select_object(green);
    w.ext_flood_fill(true, {35, 90}, {255, 200, 0});
    w.flood_fill({35, 45}, {0, 0, 80});
    w.set_layout(forms::metafile::kLayoutRtl);
    w.rectangle({0, 376, 40, 382});
    w.set_layout(0);
    w.escape(0x000B, "");
    w.set_viewport_org(100, 0);
    w.rectangle({390, 376, 470, 382});
    return w.finish();
}

// What the picture costs from its bytes to its pixels: reading it, then playing it onto a
// surface at its size on a 96 DPI screen (576 x 384).
// The records it skipped and could not obey are counted: none, or the picture is not all drawn.
void decode_and_play(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    mf::PlayResult result;
    for (auto _ : state) {
        const mf::Metafile picture = mf::read(bytes);
        benchmark::DoNotOptimize(mf::render(picture, 576, 384, &result));
    }
    state.counters["skipped"] = static_cast<double>(result.skipped_count());
    state.counters["problems"] = static_cast<double>(result.problems.size());
    state.SetLabel(std::to_string(bytes.size() / 1024) + " KB");
}

#ifdef SAMPLE_CONVERT_PATH
// The same file through ImageMagick's converter at the same size, as a user converting clip
// art would run it: the reference the player is measured beside.
void reference_imagemagick(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("metafile_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto in = (dir / "picture.wmf").string();
    const auto out = "png32:" + (dir / "picture.png").string();
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::string convert = SAMPLE_CONVERT_PATH;
    for (auto _ : state) {
        std::vector<char*> argv;
        std::string a0 = convert, a1 = "-density", a2 = "96", a3 = "wmf:" + in, a4 = out;
        for (std::string* a : {&a0, &a1, &a2, &a3, &a4}) argv.push_back(a->data());
        argv.push_back(nullptr);
        // Its complaints about what it cannot draw are not the benchmark's output.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, convert.c_str(), &quiet, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0) {
            state.SkipWithError("cannot start the converter");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
#endif

// A hostile file from bytes to pixels at its natural size, with the process's peak memory so
// far: the budgets must keep both to what an honest picture of its size costs.
void decode_and_play_hostile(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        const mf::Metafile picture = mf::read(bytes);
        const auto size = mf::natural_size(picture).value_or(mf::PixelSize{100, 100});
        benchmark::DoNotOptimize(mf::render(picture, size.width, size.height));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    state.SetLabel(std::to_string(bytes.size() / 1024) + " KB");
}

void decode(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) benchmark::DoNotOptimize(mf::read(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void render(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    const mf::Metafile picture = mf::read(bytes);
    for (auto _ : state) benchmark::DoNotOptimize(mf::render(picture, kWidth, kHeight));
}

// What a repaint costs once the picture has been drawn at its size.
void render_through_cache(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    mf::PictureCache cache(mf::read(bytes));
    for (auto _ : state) benchmark::DoNotOptimize(cache.surface(kWidth, kHeight));
    state.counters["renders"] = static_cast<double>(cache.render_count());
}

std::vector<std::uint8_t> slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void register_picture(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    benchmark::RegisterBenchmark(("decode/" + name).c_str(), decode, bytes);
    benchmark::RegisterBenchmark(("render_65x73/" + name).c_str(), render, bytes);
    benchmark::RegisterBenchmark(("render_through_cache/" + name).c_str(), render_through_cache,
                                 bytes);
}

void register_pictures_in(const std::filesystem::path& dir) {
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error)) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
        if (entry.path().extension() != ".wmf") continue;
        const auto bytes = slurp(entry.path());
        try {
            mf::read(bytes);
        } catch (const mf::Error& e) {
            std::fprintf(stderr, "skipping %s: %s\n", entry.path().c_str(), e.what());
            continue;
        }
        register_picture(entry.path().filename().string(), bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto text_and_bitmap = text_and_bitmap_picture();
    benchmark::RegisterBenchmark("decode_and_play/text_and_bitmap", decode_and_play,
                                 text_and_bitmap)
        ->Unit(benchmark::kMillisecond);
#ifdef SAMPLE_CONVERT_PATH
    benchmark::RegisterBenchmark("reference_imagemagick/text_and_bitmap", reference_imagemagick,
                                 text_and_bitmap)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
#endif
    const auto every_family = every_family_picture();
    benchmark::RegisterBenchmark("decode_and_play/every_family", decode_and_play, every_family)
        ->Unit(benchmark::kMillisecond);
#ifdef SAMPLE_CONVERT_PATH
    benchmark::RegisterBenchmark("reference_imagemagick/every_family", reference_imagemagick,
                                 every_family)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
#endif
    register_picture("medium", medium_picture());
    // The files that once took gigabytes or minutes, beside the honest picture above.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(SAMPLE_HOSTILE_PICTURE_DIR, error)) {
        const auto name = entry.path().filename().string();
        if (name.rfind("amplification-", 0) != 0) continue;
        benchmark::RegisterBenchmark(("decode_and_play/" + name).c_str(), decode_and_play_hostile,
                                     slurp(entry.path()))
            ->Unit(benchmark::kMillisecond);
    }
    register_pictures_in(SAMPLE_PICTURE_DIR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
