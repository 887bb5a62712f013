// Builds a Windows icon file from pixel grids written as text:
//   icongen OUT.ico GRID...
// Each grid file becomes one image, in the order given. A grid file reads:
//   # comments start with '#'
//   size 32 32          width and height in pixels
//   bits 4              1 (black and white) or 4 (the standard 16 colours)
//   K 0                 a legend line: one character and the palette index it stands for
//   pixels              then one line per row, top row first, one character per pixel;
//                       '.' is a transparent pixel (AND mask set).
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t red, green, blue;
};

const std::array<Rgb, 2> black_and_white = {{{0, 0, 0}, {255, 255, 255}}};

// Black, maroon, green, olive, navy, purple, teal, silver,
// grey, red, lime, yellow, blue, fuchsia, aqua, white.
const std::array<Rgb, 16> standard_16 = {{{0x00, 0x00, 0x00},
                                          {0x80, 0x00, 0x00},
                                          {0x00, 0x80, 0x00},
                                          {0x80, 0x80, 0x00},
                                          {0x00, 0x00, 0x80},
                                          {0x80, 0x00, 0x80},
                                          {0x00, 0x80, 0x80},
                                          {0xC0, 0xC0, 0xC0},
                                          {0x80, 0x80, 0x80},
                                          {0xFF, 0x00, 0x00},
                                          {0x00, 0xFF, 0x00},
                                          {0xFF, 0xFF, 0x00},
                                          {0x00, 0x00, 0xFF},
                                          {0xFF, 0x00, 0xFF},
                                          {0x00, 0xFF, 0xFF},
                                          {0xFF, 0xFF, 0xFF}}};

constexpr char kTransparent = '.';

struct Grid {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::vector<int> index;         // palette index per pixel, top row first
    std::vector<bool> transparent;  // per pixel
};

class GridError : public std::runtime_error {
  public:
    GridError(const std::string& file, int line, const std::string& what)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + what) {}
};

Grid read_grid(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw GridError(path, 0, "cannot read the file");
    Grid grid;
    std::map<char, int> legend;
    std::string line;
    int number = 0;
    bool in_pixels = false;
    int row = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (in_pixels) {
            if (row == grid.height) {
                if (line.empty()) continue;
                throw GridError(path, number,
                                "more rows than the height " + std::to_string(grid.height));
            }
            if (static_cast<int>(line.size()) != grid.width) {
                throw GridError(path, number,
                                "row has " + std::to_string(line.size()) + " pixels, expected " +
                                    std::to_string(grid.width));
            }
            for (int x = 0; x < grid.width; ++x) {
                const char c = line[static_cast<std::size_t>(x)];
                const auto at = static_cast<std::size_t>(row * grid.width + x);
                if (c == kTransparent) {
                    grid.transparent[at] = true;
                    continue;
                }
                const auto found = legend.find(c);
                if (found == legend.end()) {
                    throw GridError(path, number,
                                    std::string("character '") + c + "' is not in the legend");
                }
                grid.index[at] = found->second;
            }
            ++row;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "size") {
            if (!(words >> grid.width >> grid.height) || grid.width < 1 || grid.width > 256 ||
                grid.height < 1 || grid.height > 256) {
                throw GridError(path, number, "size needs a width and a height of 1 to 256");
            }
        } else if (key == "bits") {
            if (!(words >> grid.bits) || (grid.bits != 1 && grid.bits != 4)) {
                throw GridError(path, number, "bits must be 1 or 4");
            }
        } else if (key == "pixels") {
            if (grid.width == 0 || grid.bits == 0) {
                throw GridError(path, number, "size and bits must come before the pixels");
            }
            const auto count = static_cast<std::size_t>(grid.width * grid.height);
            grid.index.assign(count, 0);
            grid.transparent.assign(count, false);
            in_pixels = true;
        } else if (key.size() == 1 && key[0] != kTransparent) {
            int index = -1;
            if (!(words >> index) || index < 0 || index >= (1 << grid.bits)) {
                throw GridError(path, number,
                                "legend '" + key + "' needs a palette index below " +
                                    std::to_string(1 << grid.bits) + " (bits come first)");
            }
            legend[key[0]] = index;
        } else {
            throw GridError(path, number, "unknown line '" + line + "'");
        }
    }
    if (!in_pixels) throw GridError(path, number, "no pixels");
    if (row != grid.height) {
        throw GridError(
            path, number,
            "only " + std::to_string(row) + " rows, expected " + std::to_string(grid.height));
    }
    return grid;
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Rows are stored bottom row first, each padded to a multiple of four bytes.
int stride(int width, int bits) { return (width * bits + 31) / 32 * 4; }

// BITMAPINFOHEADER, palette, colour bits and AND mask of one image.
std::vector<std::uint8_t> encode_image(const Grid& grid) {
    std::vector<std::uint8_t> out;
    const int colours = 1 << grid.bits;
    const int xor_stride = stride(grid.width, grid.bits);
    const int and_stride = stride(grid.width, 1);
    const auto bits_size = static_cast<std::uint32_t>((xor_stride + and_stride) * grid.height);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(grid.width));
    put32(out, static_cast<std::uint32_t>(grid.height * 2));  // colour bitmap and mask together
    put16(out, 1);
    put16(out, static_cast<unsigned>(grid.bits));
    put32(out, 0);  // uncompressed
    put32(out, bits_size);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int i = 0; i < colours; ++i) {
        const Rgb c = grid.bits == 1 ? black_and_white[static_cast<std::size_t>(i)]
                                     : standard_16[static_cast<std::size_t>(i)];
        out.push_back(c.blue);
        out.push_back(c.green);
        out.push_back(c.red);
        out.push_back(0);
    }
    const std::size_t xor_start = out.size();
    out.resize(xor_start + static_cast<std::size_t>(xor_stride * grid.height), 0);
    const std::size_t and_start = out.size();
    out.resize(and_start + static_cast<std::size_t>(and_stride * grid.height), 0);
    const int per_byte = 8 / grid.bits;
    for (int y = 0; y < grid.height; ++y) {
        const int stored_row = grid.height - 1 - y;
        for (int x = 0; x < grid.width; ++x) {
            const auto at = static_cast<std::size_t>(y * grid.width + x);
            const int shift = 8 - grid.bits * (x % per_byte + 1);
            const auto xor_byte =
                xor_start + static_cast<std::size_t>(stored_row * xor_stride + x / per_byte);
            out[xor_byte] |= static_cast<std::uint8_t>(grid.index[at] << shift);
            if (grid.transparent[at]) {
                const auto and_byte =
                    and_start + static_cast<std::size_t>(stored_row * and_stride + x / 8);
                out[and_byte] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> encode_icon(const std::vector<Grid>& grids) {
    std::vector<std::vector<std::uint8_t>> images;
    for (const Grid& grid : grids) images.push_back(encode_image(grid));
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // icon, not cursor
    put16(out, static_cast<unsigned>(grids.size()));
    auto offset = static_cast<std::uint32_t>(6 + 16 * grids.size());
    for (std::size_t i = 0; i < grids.size(); ++i) {
        const Grid& grid = grids[i];
        // A size of 256 is written as 0.
        out.push_back(static_cast<std::uint8_t>(grid.width & 0xFF));
        out.push_back(static_cast<std::uint8_t>(grid.height & 0xFF));
        out.push_back(static_cast<std::uint8_t>(1 << grid.bits));
        out.push_back(0);
        put16(out, 1);
        put16(out, static_cast<unsigned>(grid.bits));
        put32(out, static_cast<std::uint32_t>(images[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: icongen OUT.ico GRID...\n";
        return 2;
    }
    try {
        std::vector<Grid> grids;
        for (int i = 2; i < argc; ++i) grids.push_back(read_grid(argv[i]));
        const std::vector<std::uint8_t> bytes = encode_icon(grids);
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error(std::string(argv[1]) + ": cannot write");
    } catch (const std::exception& e) {
        std::cerr << "icongen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
