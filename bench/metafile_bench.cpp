// Decoding and rendering metafile pictures at the size of a toy image on screen (65 x 73
// pixels), directly and through the picture cache. Besides a hand-made picture of about the
// toy pictures' size, every .wmf file under the picture directory is measured when present.
#include <benchmark/benchmark.h>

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
    register_picture("medium", medium_picture());
    register_pictures_in(SAMPLE_PICTURE_DIR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
