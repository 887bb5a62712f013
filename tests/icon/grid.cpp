#include "grid.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace icon_test {

Grid read_grid(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    Grid grid;
    std::string line;
    bool pixels = false;
    while (std::getline(in, line)) {
        if (pixels) {
            if (!line.empty()) grid.rows.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "size") {
            words >> grid.width >> grid.height;
        } else if (key == "bits") {
            words >> grid.bits;
        } else if (key == "pixels") {
            pixels = true;
        } else if (key.size() == 1) {
            words >> grid.legend[key[0]];
        }
    }
    if (static_cast<int>(grid.rows.size()) != grid.height) {
        throw std::runtime_error(path + ": row count differs from the height");
    }
    for (const std::string& row : grid.rows) {
        if (static_cast<int>(row.size()) != grid.width) {
            throw std::runtime_error(path + ": a row differs from the width");
        }
    }
    return grid;
}

}  // namespace icon_test
