#include "forms/fltk/start.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "forms/fltk/backend.h"
#include "forms/metafile/metafile.h"
#include "forms/metafile/render.h"

namespace forms::fltk {

namespace {

// Pictures are placeable metafiles; one that cannot be read shows nothing.
bool play_metafile(cairo_t* cr, std::span<const std::uint8_t> bytes, int width, int height) {
    try {
        metafile::play(metafile::read(bytes), cr, width, height);
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot draw a picture: %s\n", error.what());
        return false;
    }
}

}  // namespace

void start(ProjectDescription description) {
    int status = 1;
    try {
        FltkBackend backend(description.title);
        backend.set_picture_renderer(play_metafile);
        backend.set_icon(description.icon);
        Runtime runtime(std::move(description), backend);
        status = runtime.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    std::exit(status);
}

}  // namespace forms::fltk
