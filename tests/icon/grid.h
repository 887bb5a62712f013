// Reads the icon's pixel grids on their own, so that tests compare what the grids say
// with what ends up in the icon file and the PNGs.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace icon_test {

struct Grid {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::map<char, int> legend;  // character -> palette index
    std::vector<std::string> rows;

    bool transparent(int x, int y) const { return at(x, y) == '.'; }
    int index(int x, int y) const { return legend.at(at(x, y)); }
    char at(int x, int y) const {
        return rows.at(static_cast<std::size_t>(y)).at(static_cast<std::size_t>(x));
    }
};

// Throws std::runtime_error when the file cannot be read or is not a grid.
Grid read_grid(const std::string& path);

}  // namespace icon_test
