// Sample's entry: answers --help and --version, or hands the program to the forms runtime,
// which runs it to the end.
#include <iostream>

#include "command_line.h"
#include "forms/fltk/start.h"
#include "project.h"

int main(int argc, char** argv) {
    if (const auto status =
            sample::handle_command_line({argv, std::size_t(argc)}, std::cout, std::cerr)) {
        return *status;
    }
    forms::fltk::start(sample::project());
}
