// Sample with the ball toy's picture given a wrong placeable checksum, which the reader tolerates
// with a warning: the window tests count the warnings to see that the picture is read once,
// however often it is drawn again.
#include <cstdio>
#include <string_view>
#include <vector>

#include "forms/win32/start.h"
#include "project.h"

int main() {
    forms::ProjectDescription project = sample::project();
    static std::vector<forms::embedded::File> pictures(project.pictures.begin(),
                                                       project.pictures.end());
    static std::vector<std::uint8_t> odd;
    constexpr std::size_t kChecksum = 20;  // in the placeable header
    for (forms::embedded::File& file : pictures) {
        if (file.name.find("ball") == std::string_view::npos || file.bytes.size() <= kChecksum) {
            continue;
        }
        odd.assign(file.bytes.begin(), file.bytes.end());
        odd[kChecksum] ^= 0xff;
        file.bytes = odd;
    }
    if (odd.empty()) {
        std::fprintf(stderr, "SampleOddPicture: the program has no ball picture to change\n");
        return 2;
    }
    project.pictures = pictures;
    forms::win32::start(std::move(project));
}
