// The picture cache renders a picture once per size and hands out the same pixels after that.
#include "forms/metafile_cairo/picture_cache.h"

#include <gtest/gtest.h>

#include "pixels.h"
#include "wmf_writer.h"

namespace {

using namespace forms::metafile;
using namespace wmf_test;

// Proves by a render counter that a cache keeps finished surfaces: a size asked for again leaves
// render_count() as it was, a size not held raises it by one. The helper's picture is a red square
// that fills its whole 10 x 10 box, so a sampled pixel must be red at any size.
PictureCache red_square_cache() {
    return PictureCache(read(WmfWriter()
                                 .placeable(0, 0, 10, 10)
                                 .use_pen(kPsNull, 0, 0)
                                 .use_brush(kBsSolid, rgb(255, 0, 0))
                                 .rectangle(0, 0, 10, 10)
                                 .bytes()));
}

TEST(PictureCache, RendersEachSizeOnce) {
    PictureCache cache = red_square_cache();
    EXPECT_EQ(cache.render_count(), 0u);

    const SurfacePtr first = cache.surface(65, 73);
    EXPECT_EQ(cache.render_count(), 1u);
    EXPECT_EQ(cairo_image_surface_get_width(first.get()), 65);
    EXPECT_EQ(cairo_image_surface_get_height(first.get()), 73);
    // The last pixel of 65 x 73 is red only if both axes are stretched to the far edge.
    check_pixel(first.get(), is(64, 72, 0xFF0000));

    const SurfacePtr again = cache.surface(65, 73);
    EXPECT_EQ(cache.render_count(), 1u);
    // The same surface, not an equal copy.
    EXPECT_EQ(again.get(), first.get());

    const SurfacePtr other = cache.surface(20, 10);
    EXPECT_EQ(cache.render_count(), 2u);
    EXPECT_EQ(cairo_image_surface_get_width(other.get()), 20);
    cache.surface(65, 73);
    cache.surface(20, 10);
    EXPECT_EQ(cache.render_count(), 2u);
}

TEST(PictureCache, SurfacesOutliveTheCache) {
    SurfacePtr kept;
    {
        PictureCache cache = red_square_cache();
        // The cache dies at the closing brace; the pointer must keep the pixels alive.
        kept = cache.surface(4, 4);
    }
    check_pixel(kept.get(), is(2, 2, 0xFF0000));
}

TEST(PictureCache, DropsTheLeastRecentlyUsedSizeWhenFull) {
    PictureCache cache = red_square_cache();
    for (int i = 1; i <= static_cast<int>(PictureCache::kMaxSizes); ++i) cache.surface(i, i);
    cache.surface(1, 1);  // now the most recently used
    EXPECT_EQ(cache.render_count(), PictureCache::kMaxSizes);
    cache.surface(100, 100);  // drops 2 x 2
    cache.surface(1, 1);
    EXPECT_EQ(cache.render_count(), PictureCache::kMaxSizes + 1);
    // 2 x 2 had become the oldest once 1 x 1 was used again, so it was dropped and is rendered
    // anew.
    cache.surface(2, 2);
    EXPECT_EQ(cache.render_count(), PictureCache::kMaxSizes + 2);
}

TEST(PictureCache, KeepsWhatTheLastRenderingReported) {
    PictureCache cache(read(WmfWriter().objects(1).select(0).bytes()));
    cache.surface(5, 5);
    ASSERT_EQ(cache.last_result().problems.size(), 1u);
    EXPECT_NE(cache.last_result().problems[0].message.find("slot is empty"), std::string::npos);
    // A refused size must not count as a rendering.
    EXPECT_THROW(cache.surface(0, 5), std::invalid_argument);
    EXPECT_EQ(cache.render_count(), 1u);
}

}  // namespace
