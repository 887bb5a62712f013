// An image's BorderStyle and Stretch on the page, against the desktop's rendering of the same
// picture (wmf2png, on Cairo): on the framed page the ball's picture has a border and its own
// size, the wagon's none and its box's size, as the real window's SampleFramed shows them.
//   SAMPLE_PAGE_DIR=build-web SAMPLE_WMF2PNG=build/wmf2png SAMPLE_TOYS=assets/toys \
//     node --test tests/web/image.test.mjs
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {describe, test} from 'node:test';

import {click, decodePng, selector, servedPage, waitFor} from './harness.mjs';

const dir = resolve(process.env.SAMPLE_PAGE_DIR || 'build-web');
const toysDir = resolve(process.env.SAMPLE_TOYS || 'assets/toys');
const wmf2png = process.env.SAMPLE_WMF2PNG;

const site = servedPage(join(dir, 'framed-page'));

// The share of pixels where the page's canvas and the desktop's rendering differ as a person
// sees them (both on white, with room for the two rasterisers' edges), over x0..x1 x y0..y1.
function differing(canvas, desktop, [x0, y0, x1, y1]) {
  const onWhite = (rgba) => [0, 1, 2].map((c) => rgba[c] * rgba[3] / 255 + 255 * (1 - rgba[3] / 255));
  let count = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = (y * canvas.width + x) * 4;
      const ours = onWhite(canvas.data.slice(i, i + 4));
      const inside = x < desktop.width && y < desktop.height;
      const theirs = onWhite(inside ? desktop.rgba(x, y) : [0, 0, 0, 0]);
      if (ours.some((v, c) => Math.abs(v - theirs[c]) > 64)) ++count;
    }
  }
  return count / ((x1 - x0) * (y1 - y0));
}

describe('an image on the page', () => {
  // Natural: the picture at its own size at 96 dots per inch (wmf2png's without a size), cut to
  // the box; else stretched to the box. The other size is what the page draws if it ignores
  // Stretch, and must not match.
  const cases = [
    {toy: 'ball', framed: true, natural: true},
    {toy: 'wagon', framed: false, natural: false},
  ];

  test('draws its border with BorderStyle 1 and its picture at the size Stretch says', async () => {
    assert.ok(wmf2png && existsSync(wmf2png),
              `the desktop build's wmf2png is needed (SAMPLE_WMF2PNG: ${wmf2png}); build it first`);
    const {page} = await site.open();
    const work = mkdtempSync(join(tmpdir(), 'sample-image-'));
    try {
      for (const {toy, framed, natural} of cases) {
        const name = `img${toy[0].toUpperCase()}${toy.slice(1)}`;
        await click(page, `chk${name.slice(3)}`);
        await waitFor(page, (n) => !document.querySelector(`[data-name="${n}"]`).hidden, name);
        const canvas = await page.$eval(selector(name), (c) => ({
          width: c.width, height: c.height,
          data: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data),
        }));
        assert.deepEqual([canvas.width, canvas.height], [65, 73], `${name}: its box`);

        const render = (size) => {
          const out = join(work, `${toy}-${size || 'natural'}.png`);
          execFileSync(wmf2png, [join(toysDir, `${toy}.wmf`), out, ...(size ? [size] : [])],
                       {stdio: 'ignore'});
          return decodePng(readFileSync(out));
        };
        const own = render(null), stretched = render(`${canvas.width}x${canvas.height}`);
        assert.ok(own.width !== canvas.width || own.height !== canvas.height,
                  `${toy}.wmf's own size is its box's: the case shows nothing`);
        const [wanted, other] = natural ? [own, stretched] : [stretched, own];
        // Inside the border's pixel, where the picture shows either way.
        const inner = [1, 1, canvas.width - 1, canvas.height - 1];
        const share = differing(canvas, wanted, inner);
        assert.ok(share < 0.03, `${name}: ${(share * 100).toFixed(1)}% of its pixels differ from ` +
                  `the desktop's at ${natural ? 'its own size' : 'its box\'s size'}`);
        const against = differing(canvas, other, inner);
        assert.ok(against > 0.1, `${name}: drawn ${natural ? 'stretched' : 'at its own size'} ` +
                  `too (${(against * 100).toFixed(1)}% differ)`);

        // The border is the page's, over the canvas: what shows on the screen.
        const box = await (await page.$(selector(name))).boundingBox();
        const shot = decodePng(await page.screenshot({type: 'png'}));
        const at = (x, y) => shot.at(box.x + x, box.y + y);
        const ring = [];
        for (let x = 0; x < box.width; ++x) ring.push(at(x, 0), at(x, box.height - 1));
        for (let y = 1; y < box.height - 1; ++y) ring.push(at(0, y), at(box.width - 1, y));
        const black = (rgb) => rgb.every((v) => v === 0);
        const blackRing = ring.filter(black).length;
        if (framed) {
          assert.equal(blackRing, ring.length, `${name}: its box is not framed in black all round`);
          // The second pixel in is the picture's or the window's: a frame of one pixel.
          let second = 0;
          for (let x = 1; x < box.width - 1; ++x) second += black(at(x, 1)) ? 1 : 0;
          assert.ok(second < box.width / 2, `${name}: the frame is thicker than a pixel`);
        } else {
          assert.ok(blackRing < ring.length / 2, `${name}: framed without BorderStyle 1`);
        }
      }
    } finally {
      rmSync(work, {recursive: true, force: true});
    }
    await page.close();
  });
});
