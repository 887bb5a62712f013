// The painter's calls on the canvas being drawn (canvas_painter.cpp): paths come as 8 numbers an
// element, colours as 0xRRGGBB, the enumerations as their order in painter.h.
var formsCanvas = (() => {
  let context = null;
  let size = {width: 0, height: 0};
  const blends = ['source-over', 'difference', 'multiply', 'screen'];
  const rules = ['evenodd', 'nonzero'];
  const caps = ['butt', 'square', 'round'];
  const joins = ['miter', 'bevel', 'round'];
  const css = (rgb) => '#' + rgb.toString(16).padStart(6, '0');
  const tiles = new Map();  // hatch tile and colour -> its canvas

  // The 8 x 8 tile comes from the C++ side as two words of four rows, one byte a row, bit x of
  // a row set where the hatch's ink is.
  function hatchPattern(tile, rgb) {
    const key = tile[0] + ':' + tile[1] + ':' + rgb;
    if (!tiles.has(key)) {
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 8;
      const t = canvas.getContext('2d');
      const pixels = t.createImageData(8, 8);
      for (let y = 0; y < 8; ++y) {
        const row = (tile[y >> 2] >>> (8 * (y & 3))) & 255;
        for (let x = 0; x < 8; ++x) {
          if (!((row >> x) & 1)) continue;
          const at = (y * 8 + x) * 4;
          pixels.data.set([(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255], at);
        }
      }
      t.putImageData(pixels, 0, 0);
      tiles.set(key, canvas);
    }
    return context.createPattern(tiles.get(key), 'repeat');
  }

  return {
    // A negative id draws on a canvas of its own, kept as `detached` (the suites play files
    // onto it).
    begin(id, width, height) {
      if (id < 0) {
        this.detached = document.createElement('canvas');
        this.detached.width = width;
        this.detached.height = height;
      }
      context = id < 0 ? this.detached.getContext('2d') : formsPage.canvas(id, width, height);
      size = {width, height};
      if (context) context.imageSmoothingEnabled = false;  // hatch tiles keep sharp pixels
      return !!context;
    },
    trace(elements, count) {
      context.beginPath();
      let fresh = true;  // no current point: a line starts the sub-path, an arc is not joined
      for (let i = 0; i < count; ++i) {
        const e = elements.subarray(i * 8, i * 8 + 8);
        const type = e[0], x = e[1], y = e[2], rx = e[3], ry = e[4], from = e[5], to = e[6];
        const turn = e[7];
        switch (type) {
          case 0: context.moveTo(x, y); fresh = false; break;
          case 1:
            if (fresh) context.moveTo(x, y); else context.lineTo(x, y);
            fresh = false;
            break;
          case 2:
            if (!(rx > 0 && ry > 0)) break;
            if (fresh) context.moveTo(x + rx * Math.cos(from), y + ry * Math.sin(from));
            context.ellipse(x, y, rx, ry, 0, from, to, turn === 1);
            fresh = false;
            break;
          case 3: fresh = true; break;
          case 4: context.closePath(); break;
        }
      }
    },
    fill(rule, rgb, blend, tile, background, backgroundBlend) {
      context.save();
      if (tile) {
        if (background >= 0) {
          context.globalCompositeOperation = blends[backgroundBlend];
          context.fillStyle = css(background);
          context.fill(rules[rule]);
        }
        context.fillStyle = hatchPattern(tile, rgb);
      } else {
        context.fillStyle = css(rgb);
      }
      context.globalCompositeOperation = blends[blend];
      context.fill(rules[rule]);
      context.restore();
    },
    stroke(rgb, blend, width, cap, join, dashes) {
      context.save();
      context.globalCompositeOperation = blends[blend];
      context.strokeStyle = css(rgb);
      context.lineWidth = width;
      context.lineCap = caps[cap];
      context.lineJoin = joins[join];
      context.miterLimit = 10;
      context.setLineDash(dashes);
      context.stroke();
      context.restore();
    },
    paint(rgb, blend) {
      context.save();
      context.globalCompositeOperation = blends[blend];
      context.fillStyle = css(rgb);
      context.fillRect(0, 0, size.width, size.height);
      context.restore();
    },
    clip(rule) { context.clip(rules[rule]); },
    save() { context.save(); },
    restore() { context.restore(); },
    // A bitmap of 0xAARRGGBB words onto the rectangle; negative sides mirror.
    image(words, width, height, x, y, w, h, blend) {
      const tile = document.createElement('canvas');
      tile.width = width;
      tile.height = height;
      const t = tile.getContext('2d');
      const pixels = t.createImageData(width, height);
      for (let i = 0; i < width * height; ++i) {
        const p = words[i];
        pixels.data.set([(p >>> 16) & 255, (p >>> 8) & 255, p & 255, p >>> 24], i * 4);
      }
      t.putImageData(pixels, 0, 0);
      context.save();
      context.globalCompositeOperation = blends[blend];
      context.translate(x, y);
      context.scale(w / width, h / height);
      context.drawImage(tile, 0, 0);
      context.restore();
    },
    // Text: the family quoted, with sans-serif behind it for a browser that lacks it.
    setFont(family, size, weight, italic) {
      context.font = (italic ? 'italic ' : '') + weight + ' ' + size + 'px ' +
          JSON.stringify(family) + ', sans-serif';
    },
    measure(text, family, size, weight, italic, stretch) {
      context.save();
      this.setFont(family, size, weight, italic);
      const m = context.measureText(text);
      context.restore();
      const known = (v, otherwise) => (typeof v === 'number' ? v : otherwise);
      return [m.width * stretch, known(m.fontBoundingBoxAscent, size * 0.9),
              known(m.fontBoundingBoxDescent, size * 0.2)];
    },
    text(text, x, y, angle, family, size, weight, italic, underline, strike, stretch, rgb,
         advances) {
      context.save();
      context.translate(x, y);
      context.rotate(-angle);
      context.scale(stretch, 1);
      this.setFont(family, size, weight, italic);
      context.fillStyle = context.strokeStyle = css(rgb);
      context.textBaseline = 'alphabetic';
      let end = 0;
      if (advances.length === 0) {
        context.fillText(text, 0, 0);
        end = context.measureText(text).width;
      } else {
        const chars = Array.from(text);  // code points, as the advances count them
        for (let i = 0; i < chars.length; ++i) {
          context.fillText(chars[i], end, 0);
          end += i < advances.length ? advances[i] / stretch : context.measureText(chars[i]).width;
        }
      }
      const thickness = Math.max(1, size / 14);
      if (underline) context.fillRect(0, size * 0.1, end, thickness);
      if (strike) context.fillRect(0, -size * 0.27 - thickness / 2, end, thickness);
      context.restore();
    },
  };
})();
