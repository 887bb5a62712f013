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
#include "forms/metafile/picture_cache.h"
#include "forms/metafile/render.h"
#include "wmf_writer.h"

namespace {

namespace mf = forms::metafile;
using namespace wmf_test;

constexpr int kWidth = 65;
constexpr int kHeight = 73;

// About 200 records and 6 KB, like the toy pictures: outlined shapes of 8 to 30 points in a
// 1000-unit window, a few ellipses, round rectangles and lines, with pens and brushes made,
// selected and deleted for each shape.
std::vector<std::uint8_t> medium_picture() {
    WmfWriter w;
    w.placeable(0, 0, 1000, 1100, 1440).objects(4).window_org(0, 0).window_ext(1000, 1100);
    for (int i = 0; i < 40; ++i) {
        const auto shade = static_cast<std::uint8_t>(i * 6);
        w.pen(kPsSolid, i % 3, rgb(0, 0, 0)).select(0);
        w.brush(i % 7 == 0 ? kBsHatched : kBsSolid, rgb(shade, 120, 255 - shade), i % 6).select(1);
        w.fill_mode(i % 2 == 0 ? kAlternate : kWinding);
        // A lumpy outline around a centre, as a drawn part of a toy would be.
        const int points = 8 + (i * 7) % 23;
        const double cx = 150 + (i * 97) % 700, cy = 150 + (i * 61) % 800;
        const double radius = 60 + (i * 13) % 140;
        std::vector<std::uint16_t> polygon{word(points)};
        for (int k = 0; k < points; ++k) {
            const double angle = 6.283185307 * k / points;
            const double r = radius * (k % 2 == 0 ? 1.0 : 0.8);
            polygon.push_back(word(static_cast<int>(cx + r * std::cos(angle))));
            polygon.push_back(word(static_cast<int>(cy + r * std::sin(angle))));
        }
        w.record(kPolygon, polygon);
        if (i % 4 == 0) w.polyline({{i * 20, 0}, {1000 - i * 20, 1100}, {500, i * 25}});
        if (i % 8 == 0) w.ellipse(i * 10, i * 12, 300 + i * 10, 400 + i * 12);
        if (i % 16 == 0) w.round_rect(100, 100, 900, 1000, 80, 60);
        w.remove(0).remove(1);
    }
    return w.bytes();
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
