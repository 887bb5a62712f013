// The painter on a Cairo context, in the context's user space as the caller left it.
#pragma once

#include <cairo.h>

#include "forms/painter/painter.h"

namespace forms::painter {

class CairoPainter : public Painter {
  public:
    // Does not take the context; leaves its state as it found it.
    explicit CairoPainter(cairo_t* cr) : cr_(cr) {}

    void fill(const Path& path, FillRule rule, const Brush& brush) override;
    void stroke(const Path& path, const Pen& pen) override;
    void paint(const Ink& ink) override;
    void clip(const Path& path, FillRule rule) override;
    void save() override;
    void restore() override;
    std::optional<std::string> failure() const override;
    std::optional<TextExtent> measure(std::string_view utf8, const Font& font) override;
    void text(const Text& text, const Font& font, const Ink& ink) override;
    bool image(const Image& image, double x, double y, double width, double height,
               Blend blend) override;
    // Reads an image surface (ARGB32 or RGB24) while user space is its pixels moved by whole
    // pixels; nothing otherwise.
    std::optional<Pixels> read_back(int x, int y, int width, int height) override;

  private:
    void trace(const Path& path);
    void use(const Ink& ink);
    void use(const Font& font);

    cairo_t* cr_;
};

}  // namespace forms::painter
