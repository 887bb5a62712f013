// The metafile player on the page's Canvas painter, against the desktop's Cairo rendering of the
// same files (wmf2png): bitmaps and clips pixel for pixel, text by where its ink stands.
//   SAMPLE_PAGE_DIR=build-web SAMPLE_WMF2PNG=build/wmf2png node --test tests/web/metafile.test.mjs
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {decodePng, launch, openPage, serve} from './harness.mjs';

const dir = resolve(process.env.SAMPLE_PAGE_DIR || 'build-web');
const corpus = resolve(process.env.SAMPLE_METAFILE_CORPUS || 'tests/metafile/corpus');
const wmf2png = process.env.SAMPLE_WMF2PNG;

let server, chromium, work;
before(async () => {
  work = mkdtempSync(join(tmpdir(), 'sample-metafile-'));
  server = await serve(dir);
  chromium = await launch();
});
after(async () => {
  server?.close();
  await chromium?.close();
  if (work) rmSync(work, {recursive: true, force: true});
});

// The file played by the page at width x height: its pixels as RGBA, and the records skipped.
async function onThePage(page, bytes, width, height) {
  return page.evaluate((data, w, h) => {
    const at = _malloc(data.length);
    HEAPU8.set(data, at);
    const skipped = _forms_play_metafile(at, data.length, w, h);
    _free(at);
    const c = formsCanvas.detached;
    return {skipped, data: Array.from(c.getContext('2d').getImageData(0, 0, w, h).data)};
  }, Array.from(bytes), width, height);
}

// The desktop's rendering, as RGBA at the same size.
function onTheDesktop(path, width, height) {
  const out = join(work, 'desktop.png');
  execFileSync(wmf2png, [path, out, `${width}x${height}`], {stdio: 'ignore'});
  const png = decodePng(readFileSync(out));
  const data = [];
  for (let y = 0; y < height; ++y) for (let x = 0; x < width; ++x) data.push(...png.rgba(x, y));
  return data;
}

// Both on white, as a person sees them.
const seen = (data, i) =>
  [0, 1, 2].map((c) => data[i + c] * data[i + 3] / 255 + 255 * (1 - data[i + 3] / 255));

// A text picture: 200 x 100 units at one a pixel, a 30-unit Arial, blue, on its baseline; the
// text's bytes are read in the font's character set.
function textPicture(text, x, y, align, charSet = 0) {
  const words = [];
  const record = (fn, params) => words.push(3 + params.length, 0, fn, ...params);
  const font = [-30 & 0xffff, 0, 0, 0, 400, 0, charSet << 8, 0, 0, 0x7241, 0x6169, 0x006c];
  while (font.length < 25) font.push(0);
  record(0x02fb, font);
  record(0x012d, [0]);
  record(0x0102, [1]);
  record(0x0209, [0x0000, 0x00ff]);
  record(0x012e, [align]);
  const bytes = Array.from(Buffer.from(text, 'latin1'));
  if (bytes.length % 2) bytes.push(0);
  const packed = [];
  for (let i = 0; i < bytes.length; i += 2) packed.push(bytes[i] | (bytes[i + 1] << 8));
  record(0x0521, [text.length, ...packed, y, x]);
  words.push(3, 0, 0);
  const placeable = [0xcdd7, 0x9ac6, 0, 0, 0, 200, 100, 96, 0, 0];
  placeable.push(placeable.reduce((a, b) => a ^ b, 0));
  const total = 9 + words.length;
  const header = [1, 9, 0x0300, total & 0xffff, total >>> 16, 1, 40, 0, 0];
  const all = [...placeable, ...header, ...words];
  const out = Buffer.alloc(all.length * 2);
  all.forEach((w, i) => out.writeUInt16LE(w & 0xffff, i * 2));
  return out;
}

// The box of the blue ink.
function ink(data, width, height) {
  const box = {left: width, top: height, right: -1, bottom: -1};
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const [r, g, b] = seen(data, (y * width + x) * 4);
      if (b > 160 && r < 128 && g < 128) {
        Object.assign(box, {left: Math.min(box.left, x), top: Math.min(box.top, y),
                            right: Math.max(box.right, x), bottom: Math.max(box.bottom, y)});
      }
    }
  }
  return box;
}

describe('the metafile player on the page', () => {
  test('draws bitmaps, clips and hatches as the desktop does', async () => {
    assert.ok(wmf2png && existsSync(wmf2png),
              `the desktop build's wmf2png is needed (SAMPLE_WMF2PNG: ${wmf2png})`);
    const {page} = await openPage(chromium.browser, server.origin);
    // The hatches in the desktop's phase: a tile's rows or their order shifted moves every line.
    for (const name of ['bitmaps.wmf', 'clip.wmf', 'hatches.wmf']) {
      const path = join(corpus, name);
      const played = await onThePage(page, readFileSync(path), 200, 200);
      assert.equal(played.skipped, 0, `${name}: records skipped on the page`);
      const desktop = onTheDesktop(path, 200, 200);
      let differing = 0;
      for (let i = 0; i < played.data.length; i += 4) {
        const a = seen(played.data, i), b = seen(desktop, i);
        if (a.some((v, c) => Math.abs(v - b[c]) > 64)) ++differing;
      }
      const share = differing / (200 * 200);
      assert.ok(share < 0.01, `${name}: ${(share * 100).toFixed(2)}% of the pixels differ`);
    }
    await page.close();
  });

  test('puts text where the desktop puts it', async () => {
    const {page} = await openPage(chromium.browser, server.origin);
    const cases = [
      {name: 'left on the baseline', x: 20, y: 60, align: 24},
      {name: 'left on its top', x: 20, y: 20, align: 0},
      {name: 'centred', x: 100, y: 60, align: 24 | 6},
      {name: 'right', x: 180, y: 60, align: 24 | 2},
      // 0xE9 is a narrow iota in the Greek code page, a wide e-acute in the Western one.
      {name: 'in the Greek code page', x: 20, y: 60, align: 24, text: '\u00e9\u00e9', charSet: 161},
    ];
    for (const c of cases) {
      const bytes = textPicture(c.text ?? 'HH', c.x, c.y, c.align, c.charSet);
      const path = join(work, 'text.wmf');
      writeFileSync(path, bytes);
      const played = await onThePage(page, bytes, 200, 100);
      const theirs = ink(onTheDesktop(path, 200, 100), 200, 100);
      const ours = ink(played.data, 200, 100);
      assert.ok(ours.right >= 0, `${c.name}: no text on the page`);
      for (const edge of ['left', 'top', 'right', 'bottom']) {
        assert.ok(Math.abs(ours[edge] - theirs[edge]) <= 2,
                  `${c.name}: ${edge} ${ours[edge]} on the page, ${theirs[edge]} on the desktop`);
      }
    }
    await page.close();
  });
});
