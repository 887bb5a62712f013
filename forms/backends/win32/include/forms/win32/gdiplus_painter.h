// The painter on GDI+: anti-aliased paths, hatches and both fill rules on a 32-bit bitmap, and
// the blends GDI+ lacks done pixel by pixel.
#pragma once

#include <windows.h>
// GDI+ needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out, and min and max, which
// NOMINMAX keeps out of windows.h.
#include <objidl.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/painter/painter.h"

namespace forms::win32 {

// GDI+ for the life of the program: started before the first painter, shut down at the end.
class GdiplusSession {
  public:
    GdiplusSession();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool ready() const { return ready_; }

  private:
    ULONG_PTR token_ = 0;
    bool ready_ = false;
};

class GdiplusPainter final : public painter::Painter {
  public:
    // Draws on `surface`, a 32-bit ARGB bitmap of whole pixels.
    explicit GdiplusPainter(Gdiplus::Bitmap& surface);
    ~GdiplusPainter() override;

    void fill(const painter::Path& path, painter::FillRule rule,
              const painter::Brush& brush) override;
    void stroke(const painter::Path& path, const painter::Pen& pen) override;
    void paint(const painter::Ink& ink) override;
    void clip(const painter::Path& path, painter::FillRule rule) override;
    void save() override;
    void restore() override;
    std::optional<std::string> failure() const override { return failure_; }
    std::optional<painter::TextExtent> measure(std::string_view utf8,
                                               const painter::Font& font) override;
    bool image(const painter::Image& image, double x, double y, double width, double height,
               painter::Blend blend) override;
    void text(const painter::Text& text, const painter::Font& font,
              const painter::Ink& ink) override;

  private:
    // Draws through `draw` on the surface with the blend: directly for Over, else onto a clear
    // layer that is then blended into the surface pixel by pixel.
    template <class Draw>
    void blended(painter::Blend blend, Draw draw);
    void check(Gdiplus::Status status, const char* what);

    Gdiplus::Bitmap& surface_;
    std::unique_ptr<Gdiplus::Graphics> graphics_;
    std::vector<Gdiplus::GraphicsState> saved_;
    std::optional<std::string> failure_;
};

}  // namespace forms::win32
