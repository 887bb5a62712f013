// One decoded picture and its renderings, so that repainting a control at an unchanged size
// reuses the pixels instead of playing the metafile again.
#pragma once

#include <cstddef>
#include <list>

#include "forms/metafile/metafile.h"
#include "forms/metafile_cairo/render.h"

namespace forms::metafile {

class PictureCache {
  public:
    // Renderings kept at once; asking for more sizes drops the least recently used one.
    static constexpr std::size_t kMaxSizes = 8;

    explicit PictureCache(Metafile picture);

    const Metafile& picture() const { return picture_; }

    // The picture rendered at width x height (see `render`), made on the first request for
    // that size. The caller gets its own reference to the surface. Throws as `render` does.
    SurfacePtr surface(int width, int height);

    // What playing the picture reported the last time it was rendered.
    const PlayResult& last_result() const { return last_result_; }

    // How many times the picture has been rendered, for checking that repaints reuse pixels.
    std::size_t render_count() const { return render_count_; }

  private:
    struct Entry {
        int width;
        int height;
        SurfacePtr surface;
    };

    Metafile picture_;
    std::list<Entry> entries_;  // most recently used first
    PlayResult last_result_;
    std::size_t render_count_ = 0;
};

}  // namespace forms::metafile
