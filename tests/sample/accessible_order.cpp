// Prints Sample's accessible tree as the runtime orders it, one node a line: its depth, its role,
// its name and its control, tab separated, depth first. With --toys every picture is shown
// first. The screen-reader and page suites read their own trees against it.
//   sample_accessible_order [--toys]
#include <iostream>
#include <string_view>

#include "forms/accessible.h"
#include "forms/headless/headless.h"
#include "project.h"

namespace {

void print(const forms::accessible::Tree& tree, forms::Control& control, int depth) {
    std::cout << depth << '\t' << role_name(tree.role(control)) << '\t' << tree.name(control)
              << '\t' << control.name() << '\n';
    for (forms::Control* child : tree.children(control)) print(tree, *child, depth + 1);
}

}  // namespace

int main(int argc, char** argv) {
    const bool toys = argc == 2 && std::string_view(argv[1]) == "--toys";
    if (argc > 2 || (argc == 2 && !toys)) {
        std::cerr << "usage: sample_accessible_order [--toys]\n";
        return 2;
    }
    forms::headless::Session session(sample::project());
    if (!session.start()) {
        std::cerr << "sample_accessible_order: Sample ended during its start\n";
        return 1;
    }
    if (toys) {
        for (const char* toy :
             {"chkBall", "chkBear", "chkDoll", "chkTop", "chkWagon", "chkTrike"}) {
            session.click(toy);
        }
    }
    const auto tree = forms::accessible::make_tree(session.window());
    print(*tree, session.window().root(), 0);
    return 0;
}
