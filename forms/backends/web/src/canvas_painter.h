// The painter on a canvas of the page: each call is one Canvas 2D drawing in the page's side.
#pragma once

#include <optional>
#include <string>

#include "forms/painter/painter.h"

namespace forms::web {

class CanvasPainter final : public painter::Painter {
  public:
    // Clears the canvas of control `id` to `width` x `height` CSS pixels and draws on it.
    CanvasPainter(int id, int width, int height);

    void fill(const painter::Path& path, painter::FillRule rule,
              const painter::Brush& brush) override;
    void stroke(const painter::Path& path, const painter::Pen& pen) override;
    void paint(const painter::Ink& ink) override;
    void clip(const painter::Path& path, painter::FillRule rule) override;
    void save() override;
    void restore() override;
    std::optional<std::string> failure() const override;
    bool image(const painter::Image& image, double x, double y, double width, double height,
               painter::Blend blend) override;
    std::optional<painter::TextExtent> measure(std::string_view utf8,
                                               const painter::Font& font) override;
    void text(const painter::Text& text, const painter::Font& font,
              const painter::Ink& ink) override;

  private:
    bool ready_ = false;
};

}  // namespace forms::web
