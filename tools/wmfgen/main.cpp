// wmfgen DESCRIPTION.txt OUT.wmf: writes the placeable metafile that a picture description
// describes. The description format is documented in README.md beside this file.
#include <iostream>
#include <string>
#include <vector>

#include "wmfgen/description.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return wmfgen::run(args, std::cerr);
}
