// The program in a web page, driven in Debian's headless Chromium as a person would drive it:
// the page's own elements are clicked, typed into and read, and its pixels looked at.
//   SAMPLE_PAGE_DIR=build-web node --test tests/web/page.test.mjs
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {describe, test} from 'node:test';

import {click, clientPixels, decodePng, focused, property, selector, servedPage, waitFor} from './harness.mjs';

const dir = resolve(process.env.SAMPLE_PAGE_DIR || 'build-web');
for (const file of ['index.html', 'Sample.js', 'Sample.wasm']) {
  if (!existsSync(resolve(dir, file))) throw new Error(`${dir}/${file} is missing: make web first`);
}

const site = servedPage(dir);

const open = site.open;

// Places in the window's client area, in pixels (15 twips each).
const places = {
  surface: [100, 20],       // the window's own surface, between the toys' frame and the pictures
  colourFrame: [310, 250],  // inside "Color", clear of its buttons
  ballBox: [350, 60],       // the yellow picture box
  label: [35, 211],         // inside the white label, clear of its text
  beepButton: [235, 275],
};
const grey = [192, 192, 192];

// Where the ball shows: pixels down from its box's inner top edge.
const ballTop = (page) => page.$eval(selector('shpBall'), (ball) =>
  ball.getBoundingClientRect().top - ball.parentElement.getBoundingClientRect().top -
  ball.parentElement.clientTop);

function near(actual, expected, what) {
  const off = actual.some((v, i) => Math.abs(v - expected[i]) > 2);
  assert.ok(!off, `${what}: ${actual} is not ${expected}`);
}

describe('the page', () => {
  test('starts as the desktop window does', async () => {
    const {page, requests, errors} = await open();
    assert.equal(await page.$eval('.forms-caption', (e) => e.textContent), 'Lumora - Sample');
    const checked = await page.$$eval('.forms-radio input', (all) =>
      all.map((e) => [e.closest('[data-name]').dataset.name, e.checked]));
    assert.deepEqual(Object.fromEntries(checked),
                     {optBlack: false, optGreen: false, optRed: false, optBlue: true});
    assert.equal(await page.$eval(selector('lblPick'), (e) => e.textContent), '0');
    assert.equal(await page.$eval(selector('hsbPick'), (e) => e.getAttribute('aria-valuenow')), '0');
    assert.equal(await page.$eval(selector('cmdBall'), (e) => e.textContent), 'Start');
    assert.equal(await page.$eval(selector('txtBox'), (e) => e.value), '');
    const hidden = await page.$$eval('.forms-image', (all) => all.every((e) => e.hidden));
    assert.ok(hidden, 'every toy picture starts hidden');
    // The ball rests on the inner bottom edge: 3780 twips down, 252 pixels.
    assert.equal(await property(page, 'shpBall', 'Top'), '3780');
    assert.equal(await ballTop(page), 252);
    assert.equal(await focused(page), 'optBlue');
    const pixels = await clientPixels(page);
    near(pixels.at(...places.surface), [0, 0, 255], 'the surface');
    near(pixels.at(...places.ballBox), [255, 255, 0], 'the ball\'s box');
    // The ball is drawn: red under a blue hatch, in the middle of its canvas.
    const ball = await page.$eval(selector('shpBall'), (c) => {
      const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let red = 0, blue = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i + 3] < 250) continue;
        if (data[i] > 200 && data[i + 2] < 60) ++red;
        if (data[i + 2] > 200 && data[i] < 60) ++blue;
      }
      return {red, blue, area: c.width * c.height};
    });
    assert.ok(ball.red > ball.area / 3 && ball.blue > ball.area / 20, JSON.stringify(ball));
    // Everything comes from the page's own folder.
    for (const url of requests) assert.ok(url.startsWith(site.server.origin + '/'), url);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // What the eye sees of two drawing choices: the number sits in the middle of its white box,
  // and the ball's hatch is a cross of both diagonals, not one.
  test('the number is centred in its label, for short and long numbers', async () => {
    const {page} = await open();
    const box = await (await page.$(selector('lblPick'))).boundingBox();
    for (const key of ['', 'End']) {
      if (key) {
        await page.focus(selector('hsbPick'));
        await page.keyboard.press(key);
        await waitFor(page, () => document.querySelector('[data-name="lblPick"]').textContent === ' 100');
      }
      const png = decodePng(await page.screenshot({type: 'png', clip: box}));
      let first = png.width, last = -1;
      for (let x = 2; x < png.width - 2; ++x) {
        for (let y = 2; y < png.height - 2; ++y) {
          if (png.rgba(x, y).slice(0, 3).every((c) => c < 128)) {
            first = Math.min(first, x);
            last = Math.max(last, x);
          }
        }
      }
      assert.ok(last > first, `the label shows its text (${key || 'at start'})`);
      const left = first, right = png.width - 1 - last;
      // The text's own blank (" 100") shifts it by half a blank's width at most.
      assert.ok(Math.abs(left - right) <= 6, `${key || 'at start'}: ${left} pixels left of the text, ${right} right`);
    }
    await page.close();
  });

  // A picture's hatched brush, as the painter's C++ side hands its tile to the page: each of the
  // six hatches fills a square with its own lines and no others.
  test('the painter\'s hatches show their lines, the diagonal cross both diagonals', async () => {
    const {page} = await open();
    const hatches = ['horizontal', 'vertical', 'forward', 'backward', 'cross', 'diagonal cross'];
    const lines = await page.evaluate(() => {
      const id = Number(document.querySelector('[data-name="imgBall"]').dataset.control);
      const square = new Float64Array([0, 0, 0, 0, 0, 0, 0, 0, 1, 32, 0, 0, 0, 0, 0, 0,
                                       1, 32, 32, 0, 0, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0,
                                       4, 0, 0, 0, 0, 0, 0, 0]);
      // Each hatch's 8 x 8 tile as the C++ side hands it over: rows 0 to 3 in the first word,
      // 4 to 7 in the second, bit x of a row's byte where the ink is.
      const lines = [(x, y) => y === 7, (x, y) => x === 7, (x, y) => x === y,
                     (x, y) => x + y === 7, (x, y) => x === 7 || y === 7,
                     (x, y) => x === y || x + y === 7];
      const seen = [];
      for (let hatch = 0; hatch < 6; ++hatch) {
        const tile = [0, 0];
        for (let y = 0; y < 8; ++y) {
          for (let x = 0; x < 8; ++x) {
            if (lines[hatch](x, y)) tile[y >> 2] |= 1 << (8 * (y & 3) + x);
          }
        }
        formsCanvas.begin(id, 32, 32);
        formsCanvas.trace(square, 5);
        formsCanvas.fill(1, 0x0000ff, 0, tile, -1, 0);
        const c = document.querySelector('[data-name="imgBall"]');
        const {data, width} = c.getContext('2d').getImageData(0, 0, c.width, c.height);
        const ink = (x, y) => data[(y * width + x) * 4 + 3] > 250;
        // Inked pixels with an inked neighbour along each of the four directions.
        const runs = {across: 0, down: 0, falling: 0, rising: 0};
        let inked = 0;
        for (let y = 1; y < width - 1; ++y) {
          for (let x = 0; x < width - 1; ++x) {
            if (!ink(x, y)) continue;
            ++inked;
            runs.across += ink(x + 1, y);
            runs.down += ink(x, y + 1);
            runs.falling += ink(x + 1, y + 1);
            runs.rising += ink(x + 1, y - 1);
          }
        }
        // A line's pixels nearly all have a neighbour along it; crossings give a few others.
        seen.push(Object.keys(runs).filter((k) => runs[k] > inked / 4).join(' '));
      }
      return seen;
    });
    assert.deepEqual(Object.fromEntries(hatches.map((h, i) => [h, lines[i]])), {
      'horizontal': 'across', 'vertical': 'down', 'forward': 'falling', 'backward': 'rising',
      'cross': 'across down', 'diagonal cross': 'falling rising',
    });
    await page.close();
  });

  test('each colour repaints only the surface', async () => {
    const {page} = await open();
    const colours = {optRed: [255, 0, 0], optGreen: [0, 255, 0], optBlack: [0, 0, 0],
                     optBlue: [0, 0, 255]};
    for (const [name, rgb] of Object.entries(colours)) {
      await click(page, name);
      await waitFor(page, (n) => document.querySelector(`[data-name="${n}"] input`).checked, name);
      const pixels = await clientPixels(page);
      near(pixels.at(...places.surface), rgb, `the surface after ${name}`);
      near(pixels.at(...places.colourFrame), grey, `the colour frame after ${name}`);
      near(pixels.at(...places.ballBox), [255, 255, 0], `the ball's box after ${name}`);
      near(pixels.at(...places.label), [255, 255, 255], `the label after ${name}`);
      near(pixels.at(...places.beepButton), grey, `"Beep!" after ${name}`);
      const others = await page.$$eval('.forms-radio input:checked', (all) => all.length);
      assert.equal(others, 1, 'one option selected');
    }
    await page.close();
  });

  test('the ball moves 86 twips a tick, beeps at the top, stops and goes on', async () => {
    const {page} = await open();
    await click(page, 'cmdBall');
    assert.equal(await page.$eval(selector('cmdBall'), (e) => e.textContent), 'Stop');
    // Each tick moves 86 twips (5.7 pixels); the element follows the runtime's Top. Both are
    // read in one task: on a loaded machine the next tick may come between two reads.
    const both = () => page.$eval(selector('shpBall'), (ball) => ({
      twips: Number(formsPage.property('shpBall', 'Top')),
      pixels: ball.getBoundingClientRect().top - ball.parentElement.getBoundingClientRect().top -
        ball.parentElement.clientTop,
    }));
    let last = 3780;
    for (let seen = 0; seen < 3; seen++) {
      await waitFor(page, (t) => Number(formsPage.property('shpBall', 'Top')) < t, last);
      const {twips, pixels} = await both();
      assert.ok(twips < last && (3780 - twips) % 86 === 0, `Top ${twips} after ${last}`);
      assert.equal(pixels, Math.round(twips / 15), `the ball's element at Top ${twips}`);
      last = twips;
    }
    assert.equal(await page.evaluate(() => formsPage.beeps()), 0);
    // Tick 44 reaches the top edge: one beep, and the ball turns.
    await waitFor(page, () => formsPage.property('shpBall', 'Top') === '0');
    assert.equal(await page.evaluate(() => formsPage.beeps()), 1);
    await waitFor(page, () => formsPage.property('shpBall', 'Top') === '86');
    await click(page, 'cmdBall');
    assert.equal(await page.$eval(selector('cmdBall'), (e) => e.textContent), 'Start');
    assert.equal(await page.evaluate(() => formsPage.runningTimers()), 0);
    const stoppedAt = Number(await property(page, 'shpBall', 'Top'));
    // Started again, it goes on down from where it stood.
    await click(page, 'cmdBall');
    await waitFor(page, (t) => formsPage.property('shpBall', 'Top') === String(t), stoppedAt + 86);
    await click(page, 'cmdBall');
    await page.close();
  });

  test('each toy box shows and hides its own picture', async () => {
    const {page} = await open();
    const toys = ['Ball', 'Bear', 'Doll', 'Top', 'Wagon', 'Trike'];
    const shown = () => page.$$eval('.forms-image', (all) =>
      all.filter((e) => !e.hidden).map((e) => e.dataset.name).sort());
    for (const toy of toys) {
      await click(page, `chk${toy}`);
      await waitFor(page, (n) => !document.querySelector(`[data-name="${n}"]`).hidden, `img${toy}`);
      // Its picture is drawn over most of its box.
      const cover = await page.$eval(selector(`img${toy}`), (c) => {
        const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let painted = 0;
        for (let i = 3; i < data.length; i += 4) painted += data[i] > 0 ? 1 : 0;
        return painted / (c.width * c.height);
      });
      assert.ok(cover > 0.2, `img${toy} covers ${cover}`);
    }
    assert.deepEqual(await shown(), toys.map((t) => `img${t}`).sort());
    await click(page, 'chkDoll');
    await waitFor(page, () => document.querySelector('[data-name="imgDoll"]').hidden);
    assert.deepEqual(await shown(), toys.filter((t) => t !== 'Doll').map((t) => `img${t}`).sort());
    assert.equal(await property(page, 'chkDoll', 'Value'), '0');
    await page.close();
  });

  // The same player draws them on both: the page's canvases against the desktop build's own
  // rendering (wmf2png, on Cairo), pixel by pixel, with room for the two rasterisers' edges.
  test('the toy pictures are drawn as the desktop draws them', async () => {
    const wmf2png = process.env.SAMPLE_WMF2PNG;
    const toysDir = process.env.SAMPLE_TOYS;
    assert.ok(wmf2png && existsSync(wmf2png),
              `the desktop build's wmf2png is needed (SAMPLE_WMF2PNG: ${wmf2png}); build it first`);
    const {page} = await open();
    const work = mkdtempSync(join(tmpdir(), 'sample-toys-'));
    try {
      for (const toy of ['ball', 'bear', 'doll', 'top', 'wagon', 'trike']) {
        const name = `img${toy[0].toUpperCase()}${toy.slice(1)}`;
        await click(page, `chk${name.slice(3)}`);
        await waitFor(page, (n) => !document.querySelector(`[data-name="${n}"]`).hidden, name);
        const canvas = await page.$eval(selector(name), (c) => ({
          width: c.width, height: c.height,
          data: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data),
        }));
        const out = join(work, `${toy}.png`);
        execFileSync(wmf2png, [join(toysDir, `${toy}.wmf`), out, `${canvas.width}x${canvas.height}`],
                     {stdio: 'ignore'});
        const desktop = decodePng(readFileSync(out));
        assert.equal(desktop.width, canvas.width);
        let differing = 0;
        for (let y = 0; y < canvas.height; ++y) {
          for (let x = 0; x < canvas.width; ++x) {
            const i = (y * canvas.width + x) * 4;
            const alpha = canvas.data[i + 3] / 255;
            // Both on white, so that coverage and colour compare as what a person sees.
            const page = [0, 1, 2].map((c) => canvas.data[i + c] * alpha + 255 * (1 - alpha));
            const rgba = desktop.rgba(x, y);
            const theirs = [0, 1, 2].map((c) => rgba[c] * rgba[3] / 255 + 255 * (1 - rgba[3] / 255));
            if (page.some((v, c) => Math.abs(v - theirs[c]) > 64)) ++differing;
          }
        }
        const share = differing / (canvas.width * canvas.height);
        assert.ok(share < 0.03, `${name}: ${(share * 100).toFixed(1)}% of its pixels differ`);
      }
    } finally {
      rmSync(work, {recursive: true, force: true});
    }
    await page.close();
  });

  test('a zoom draws the canvases again at the screen\'s new pixels', async () => {
    const {page} = await open();
    await click(page, 'chkBear');
    await waitFor(page, () => !document.querySelector('[data-name="imgBear"]').hidden);
    const sizes = () => page.$$eval('canvas', (all) =>
      Object.fromEntries(all.filter((c) => !c.hidden).map((c) => [c.dataset.name, [c.width, c.height]])));
    assert.deepEqual(await sizes(), {shpBall: [33, 33], imgBear: [65, 73]});
    // As a zoom does: the viewport's CSS size changes with the ratio.
    await page.setViewport({width: 480, height: 460, deviceScaleFactor: 2});
    await waitFor(page, () => document.querySelector('[data-name="shpBall"]').width === 66);
    assert.deepEqual(await sizes(), {shpBall: [66, 66], imgBear: [130, 146]});
    // Still the same size on the page, and drawn: the bear covers much of its box.
    const box = await (await page.$(selector('imgBear'))).boundingBox();
    assert.deepEqual([box.width, box.height], [65, 73]);
    const cover = await page.$eval(selector('imgBear'), (c) => {
      const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let painted = 0;
      for (let i = 3; i < data.length; i += 4) painted += data[i] > 0 ? 1 : 0;
      return painted / (c.width * c.height);
    });
    assert.ok(cover > 0.2, `the bear covers ${cover}`);
    await page.close();
  });

  test('the number picker follows arrows, track, thumb and keys', async () => {
    const {page} = await open();
    const label = () => page.$eval(selector('lblPick'), (e) => e.textContent);
    const expect = async (text) => {
      await waitFor(page, (t) => document.querySelector('[data-name="lblPick"]').textContent === t,
                    text);
    };
    await (await page.$(`${selector('hsbPick')} .forms-arrow-right`)).click();
    await expect(' 1');
    const track = await (await page.$(`${selector('hsbPick')} .forms-track`)).boundingBox();
    await page.mouse.click(track.x + track.width - 2, track.y + track.height / 2);
    await expect(' 11');
    assert.equal(await page.$eval(selector('hsbPick'), (e) => e.getAttribute('aria-valuenow')), '11');
    await page.focus(selector('hsbPick'));
    for (const [key, text] of [['ArrowRight', ' 12'], ['PageDown', ' 22'], ['ArrowLeft', ' 21'],
                               ['PageUp', ' 11'], ['End', ' 100'], ['ArrowRight', ' 100'],
                               ['Home', ' 0']]) {
      await page.keyboard.press(key);
      await expect(text);
    }
    // A notch of the wheel over the bar moves it by SmallChange.
    await page.mouse.move(track.x + 2, track.y + track.height / 2);
    await page.mouse.wheel({deltaY: 100});
    await expect(' 1');
    await page.mouse.wheel({deltaY: -100});
    await expect(' 0');
    // Dragging the thumb to the right end shows the values on the way and ends at 100.
    const thumb = await (await page.$(`${selector('hsbPick')} .forms-thumb`)).boundingBox();
    await page.mouse.move(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2);
    await page.mouse.down();
    const seen = new Set();
    for (let x = thumb.x; x <= track.x + track.width + 10; x += 3) {
      await page.mouse.move(x + thumb.width / 2, thumb.y + thumb.height / 2);
      seen.add(await label());
    }
    await page.mouse.up();
    await expect(' 100');
    assert.ok(seen.size >= 5, `the label followed the drag: ${[...seen]}`);

    // The thumb follows the pointer pixel for pixel, from where it was taken: the bar is 73
    // pixels, its arrows and thumb 17, so 22 pixels of travel span 0 to 100. Its first and last
    // pixel take it; the pixel before it pages.
    const bar = await (await page.$(selector('hsbPick'))).boundingBox();
    const y = bar.y + bar.height / 2;
    await page.keyboard.press('Home');
    await expect(' 0');
    await page.mouse.move(bar.x + 17 + 8.5, y);
    await page.mouse.down();
    await page.mouse.move(bar.x + 17 + 8.5 + 11, y);
    await expect(' 50');
    await page.mouse.move(bar.x + 17 + 8.5 + 22, y);
    await expect(' 100');
    await page.mouse.move(bar.x + 17 + 8.5 + 11, y);
    await expect(' 50');
    await page.mouse.up();
    for (const [x, text] of [[28.5, ' 50'], [44.5, ' 50'], [27.5, ' 40']]) {
      await page.mouse.click(bar.x + x, y);
      // One step on and back: what the click left, once the page has answered it.
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowLeft');
      await expect(text);
    }
    await page.close();
  });

  test('"Beep!" sounds once per click and the audio goes quiet after', async () => {
    const {page} = await open();
    await click(page, 'cmdBeep');
    assert.equal(await page.evaluate(() => formsPage.beeps()), 1);
    await click(page, 'cmdBeep');
    assert.equal(await page.evaluate(() => formsPage.beeps()), 2);
    await waitFor(page, () => formsPage.audioState() === 'suspended');
    near((await clientPixels(page)).at(...places.surface), [0, 0, 255], 'the surface');
    await page.close();
  });

  test('text typed into the box reaches the runtime as UTF-8', async () => {
    const {page} = await open();
    await click(page, 'txtBox');
    const text = 'Grüße, 日本語 ✓';
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
    await page.keyboard.type('line 2');
    const typed = `${text}\nline 2`;
    assert.equal(await page.$eval(selector('txtBox'), (e) => e.value), typed);
    assert.equal(await property(page, 'txtBox', 'Text'), `"${typed}"`);
    await click(page, 'optRed');
    await click(page, 'cmdBeep');
    assert.equal(await page.$eval(selector('txtBox'), (e) => e.value), typed);
    await page.close();
  });

  test('a text past what the box holds is refused with a beep and the box keeps its text', async () => {
    const {page} = await open();
    await click(page, 'txtBox');
    await page.keyboard.type('kept');
    const paste = async (length) => page.$eval(selector('txtBox'), (e, n) => {
      e.value = 'x'.repeat(n);
      e.dispatchEvent(new Event('input', {bubbles: true}));
    }, length);
    await paste(64 * 1024 + 1);
    assert.equal(await page.evaluate(() => formsPage.beeps()), 1);
    assert.equal(await page.$eval(selector('txtBox'), (e) => e.value), 'kept');
    assert.equal(await property(page, 'txtBox', 'Text'), '"kept"');
    await paste(64 * 1024);
    assert.equal(await page.evaluate(() => formsPage.beeps()), 1);
    assert.equal((await page.$eval(selector('txtBox'), (e) => e.value)).length, 64 * 1024);
    await page.close();
  });

  test('the keyboard walks the Tab order and works every button', async () => {
    const {page} = await open();
    const forward = ['optBlue', 'cmdBeep', 'txtBox', 'chkBall', 'chkBear', 'chkDoll', 'chkWagon',
                     'chkTrike', 'hsbPick', 'chkTop', 'picBall', 'cmdBall', 'optBlue'];
    assert.equal(await focused(page), 'optBlue');
    const walked = [];
    for (let i = 1; i < forward.length; ++i) {
      await page.keyboard.press('Tab');
      walked.push(await focused(page));
    }
    assert.deepEqual(walked, forward.slice(1));
    const back = [];
    for (let i = 1; i < forward.length; ++i) {
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      back.push(await focused(page));
    }
    assert.deepEqual(back, [...forward].reverse().slice(1));
    // From the page around the window, Tab comes back in at the first stop.
    await page.mouse.click(480, 470);
    assert.equal(await focused(page), null);
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'optBlue');

    // The colour group is one stop; the arrows go through it in Tab order, wrapping, and select.
    const arrows = [['ArrowDown', 'optRed'], ['ArrowDown', 'optGreen'], ['ArrowRight', 'optBlack'],
                    ['ArrowDown', 'optBlue'], ['ArrowUp', 'optBlack']];
    for (const [key, name] of arrows) {
      await page.keyboard.press(key);
      assert.equal(await focused(page), name, key);
      assert.equal(await property(page, name, 'Value'), 'True', key);
    }
    near((await clientPixels(page)).at(...places.surface), [0, 0, 0], 'the surface after Black');
    // Tab enters the group at the selected button.
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'optBlack');

    // Enter and Space press a button; Space toggles a check box.
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'cmdBeep');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => formsPage.beeps()), 2);
    await page.focus(`${selector('chkBall')} input`);
    await page.keyboard.press('Space');
    await waitFor(page, () => !document.querySelector('[data-name="imgBall"]').hidden);
    await page.focus(selector('cmdBall'));
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval(selector('cmdBall'), (e) => e.textContent), 'Stop');
    await page.keyboard.press('Space');
    assert.equal(await page.$eval(selector('cmdBall'), (e) => e.textContent), 'Start');
    await page.close();
  });

  // The test page (test-page/): the same program, whose address can make a property call fail.
  test('a run-time error is reported in the page and ends the program there', async () => {
    const {page} = await open('test-page/?fault=lblPick.Caption.write');
    await click(page, 'cmdBall');  // the ball runs, so that the end must stop it
    await (await page.$(`${selector('hsbPick')} .forms-arrow-right`)).click();
    await waitFor(page, () => document.querySelector('dialog[open]'));
    const message = await page.$eval('dialog[open] p', (e) => e.textContent);
    assert.match(message, /hsbPick_Change/);
    assert.match(message, /lblPick\.Caption/);
    assert.equal(await page.$eval('dialog[open] h2', (e) => e.textContent), 'Sample');
    assert.equal(await page.evaluate(() => formsPage.runningTimers()), 0);
    assert.ok(await page.$eval('.forms-window', (e) => e.inert), 'the window takes no input');
    assert.equal(await page.$eval(selector('lblPick'), (e) => e.textContent), '0');
    await page.click('dialog[open] button');
    await waitFor(page, () => !document.querySelector('dialog'));
    assert.match(await page.$eval('.forms-ended-line', (e) => e.textContent), /Reload the page/);
    await page.close();
  });

  test('an error during the load is reported and the window never shows', async () => {
    const {page} = await open('test-page/?fault=shpBall.Height.read');
    assert.match(await page.$eval('dialog[open] p', (e) => e.textContent), /Form_Load/);
    assert.ok(await page.$eval('.forms-window', (e) => e.hidden), 'the window stays hidden');
    await page.close();
  });

  test('the released page takes no fault from its address', async () => {
    const {page, errors} = await open('?fault=lblPick.Caption.write');
    await (await page.$(`${selector('hsbPick')} .forms-arrow-right`)).click();
    await waitFor(page, () => document.querySelector('[data-name="lblPick"]').textContent === ' 1');
    assert.equal(await page.$('dialog'), null);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('only a whole "fault" key asks the test page for a fault', async () => {
    const cases = [
      ['default=lblPick.Caption.write', false],
      ['xfault=lblPick.Caption.write&faults=1', false],
      ['a=1&fault=lblPick.Nothing.write', true],
    ];
    for (const [query, wrong] of cases) {
      const {page, said} = await open(`test-page/?${query}`);
      await (await page.$(`${selector('hsbPick')} .forms-arrow-right`)).click();
      await waitFor(page, () => document.querySelector('[data-name="lblPick"]').textContent === ' 1');
      assert.equal(await page.$('dialog'), null, query);
      const told = said.filter((line) => /fault/.test(line));
      assert.equal(told.length, wrong ? 1 : 0, `${query}: ${told}`);
      if (wrong) assert.match(told[0], /^Sample: the address's fault "lblPick\.Nothing\.write"/);
      await page.close();
    }
  });

  test('closing the window ends the program at once', async () => {
    const {page} = await open();
    await click(page, 'cmdBall');
    assert.equal(await page.evaluate(() => formsPage.runningTimers()), 1);
    await page.click('.forms-close');
    assert.equal(await page.$('.forms-window'), null);
    assert.equal(await page.evaluate(() => formsPage.runningTimers()), 0);
    assert.match(await page.$eval('.forms-ended-line', (e) => e.textContent), /Reload the page/);
    await page.close();
  });
});
