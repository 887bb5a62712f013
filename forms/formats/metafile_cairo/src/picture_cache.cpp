// Keeps the renderings of one picture by size.
#include "forms/metafile_cairo/picture_cache.h"

#include <utility>

namespace forms::metafile {

PictureCache::PictureCache(Metafile picture) : picture_(std::move(picture)) {}

SurfacePtr PictureCache::surface(int width, int height) {
    auto found = entries_.begin();
    while (found != entries_.end() && (found->width != width || found->height != height)) {
        ++found;
    }
    if (found == entries_.end()) {
        PlayResult result;
        SurfacePtr rendered = render(picture_, width, height, &result);
        ++render_count_;
        last_result_ = std::move(result);
        if (entries_.size() >= kMaxSizes) entries_.pop_back();
        entries_.push_front(Entry{width, height, std::move(rendered)});
    } else if (found != entries_.begin()) {
        entries_.splice(entries_.begin(), entries_, found);
    }
    return SurfacePtr(cairo_surface_reference(entries_.front().surface.get()));
}

}  // namespace forms::metafile
