// The page where people meet it: a phone's narrow screen and its touch, a zoomed browser, a
// touchpad, and the keyboard around the window (its focus, its close box).
//   SAMPLE_PAGE_DIR=build-web node --test tests/web/screens.test.mjs
import assert from 'node:assert/strict';
import {resolve} from 'node:path';
import {describe, test} from 'node:test';

import {decodePng, focused, property, selector, servedPage, waitFor} from './harness.mjs';

const dir = resolve(process.env.SAMPLE_PAGE_DIR || 'build-web');

const site = servedPage(dir);

const open = site.open;
// A change to a touch screen reloads the page: the window is waited for again.
async function toTouchScreen(page, viewport) {
  await page.setViewport({...viewport, hasTouch: true});
  await waitFor(page, () => typeof formsPage !== 'undefined' &&
                            document.querySelector('.forms-window:not([hidden])'));
}
const label = (page) => page.$eval(selector('lblPick'), (e) => e.textContent);
const labelIs = (page, text) =>
  waitFor(page, (t) => document.querySelector('[data-name="lblPick"]').textContent === t, text);
const centre = async (page, css) => {
  const box = await (await page.$(css)).boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
};

// A finger: a touch point with the radius of a fingertip, as a phone reports it.
const sessions = new WeakMap();  // a touch goes on in the session that started it
async function touch(page, type, x, y) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  const points = type === 'touchEnd' ? [] : [{x, y, radiusX: 12, radiusY: 12, force: 1}];
  await sessions.get(page).send('Input.dispatchTouchEvent', {type, touchPoints: points});
}
async function tap(page, css) {
  const [x, y] = await centre(page, css);
  await touch(page, 'touchStart', x, y);
  await touch(page, 'touchEnd', x, y);
}

// The screen's pixels of a canvas against the canvas's own: equal where nothing resampled it.
async function resampled(page, name) {
  // A canvas that moved is put on whole device pixels in the next frame: one frame after it.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const canvas = await page.$eval(selector(name), (c) => {
    const box = c.getBoundingClientRect();
    return {left: box.left, top: box.top, width: c.width, height: c.height,
            data: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data)};
  });
  const scale = await page.evaluate(() => devicePixelRatio);
  const screen = decodePng(await page.screenshot({type: 'png'}));
  const x0 = Math.round(canvas.left * scale), y0 = Math.round(canvas.top * scale);
  let opaque = 0, differing = 0;
  for (let y = 0; y < canvas.height; ++y) {
    for (let x = 0; x < canvas.width; ++x) {
      const i = (y * canvas.width + x) * 4;
      if (canvas.data[i + 3] !== 255) continue;  // edges blend with what is under them
      ++opaque;
      const seen = screen.rgba(x0 + x, y0 + y);
      if ([0, 1, 2].some((c) => Math.abs(seen[c] - canvas.data[i + c]) > 8)) ++differing;
    }
  }
  assert.ok(opaque > 100, `${name} has ${opaque} opaque pixels`);
  return differing / opaque;
}

describe('the page on any screen', () => {
  test('a phone\'s narrow screen shows the whole window, never cut off or scrolled sideways', async () => {
    const {page} = await open();
    await toTouchScreen(page, {width: 360, height: 640, isMobile: true});
    await waitFor(page, () => document.querySelector('.forms-window').getBoundingClientRect().right <= 360);
    const seen = await page.evaluate(() => {
      const win = document.querySelector('.forms-window').getBoundingClientRect();
      const controls = [...document.querySelectorAll('.forms-window [data-name]')]
                           .filter((e) => !e.hidden)
                           .map((e) => [e.dataset.name, e.getBoundingClientRect()])
                           .map(([name, b]) => ({name, left: b.left, right: b.right, bottom: b.bottom}));
      return {win: {left: win.left, right: win.right, width: win.width},
              viewport: innerWidth, scrolled: document.documentElement.scrollWidth, controls};
    });
    assert.equal(seen.viewport, 360);
    assert.ok(seen.win.left >= 0 && seen.win.right <= 360, JSON.stringify(seen.win));
    assert.ok(seen.win.width > 300, `the window uses the screen's width: ${seen.win.width}`);
    assert.ok(seen.scrolled <= 360, `the page is ${seen.scrolled} pixels wide`);
    for (const c of seen.controls) {
      assert.ok(c.left >= seen.win.left && c.right <= seen.win.right, `${c.name}: ${JSON.stringify(c)}`);
    }
    // Scaled down, the canvases still have a pixel for each of the screen's.
    const deviceSize = (name) => page.$eval(selector(name), (c) => {
      const box = c.getBoundingClientRect();
      return [c.width, c.height, box.width * devicePixelRatio, box.height * devicePixelRatio];
    });
    const [w, h, boxW, boxH] = await deviceSize('shpBall');
    assert.ok(w < 33 && Math.abs(w - boxW) < 0.05 && Math.abs(h - boxH) < 0.05,
              `the ball's ${w}x${h} pixels on ${boxW}x${boxH} of the screen's`);
    // And it works by touch there.
    await tap(page, `${selector('chkBear')} input`);
    await waitFor(page, () => !document.querySelector('[data-name="imgBear"]').hidden);
    const bear = await deviceSize('imgBear');
    assert.ok(Math.abs(bear[0] - bear[2]) < 0.05 && Math.abs(bear[1] - bear[3]) < 0.05, `the bear: ${bear}`);
    await page.close();
  });

  test('at a device scale of 1.5 the canvases are drawn pixel for pixel', async () => {
    const {page} = await open();
    await page.click(`${selector('chkDoll')} input`);
    // As a zoom does: the viewport's CSS size changes with the ratio.
    await page.setViewport({width: 480, height: 460, deviceScaleFactor: 1.5});
    await waitFor(page, () => document.querySelector('[data-name="shpBall"]').width === 50);
    // The ball's box is 33 pixels: 49.5 device pixels, which no canvas has. The canvas has 50,
    // and its box is 50 device pixels wide, from a whole device pixel, so nothing resamples it.
    const box = await page.$eval(selector('shpBall'), (c) => c.getBoundingClientRect().width);
    assert.ok(Math.abs(box * 1.5 - 50) < 0.05, `the ball's box is ${box * 1.5} device pixels`);
    for (const name of ['shpBall', 'imgDoll']) {
      const share = await resampled(page, name);
      assert.ok(share < 0.01, `${name}: ${(share * 100).toFixed(1)}% of its pixels are resampled`);
    }
    // The moving ball stays on whole device pixels at each place (the pixels above show what
    // that gives).
    await page.click(selector('cmdBall'));
    await waitFor(page, () => formsPage.property('shpBall', 'Top') === String(3780 - 86));
    await page.click(selector('cmdBall'));
    await waitFor(page, () => formsPage.runningTimers() === 0);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const corner = await page.$eval(selector('shpBall'), (c) => {
      const box = c.getBoundingClientRect();
      return [box.left * devicePixelRatio, box.top * devicePixelRatio];
    });
    assert.ok(corner.every((v) => Math.abs(v - Math.round(v)) < 0.02),
              `the moved ball's corner at ${corner} device pixels`);
    await page.close();
  });

  test('touch works every control, and takes the thumb at both ends of the bar', async () => {
    const {page} = await open();
    await toTouchScreen(page, {width: 500, height: 480});
    await tap(page, `${selector('optRed')} input`);
    await waitFor(page, () => document.querySelector('[data-name="optRed"] input').checked);
    assert.equal(await property(page, 'optRed', 'Value'), 'True');
    await tap(page, `${selector('chkTop')} input`);
    await waitFor(page, () => !document.querySelector('[data-name="imgTop"]').hidden);
    await tap(page, selector('cmdBall'));
    await waitFor(page, () => document.querySelector('[data-name="cmdBall"]').textContent === 'Stop');
    await tap(page, selector('cmdBall'));
    await waitFor(page, () => document.querySelector('[data-name="cmdBall"]').textContent === 'Start');
    await tap(page, selector('txtBox'));
    assert.equal(await focused(page), 'txtBox');
    await tap(page, `${selector('hsbPick')} .forms-arrow-right`);
    await labelIs(page, ' 1');
    await tap(page, `${selector('hsbPick')} .forms-arrow-left`);
    await labelIs(page, ' 0');

    // A finger on the thumb at 0 (its touch overlapping the arrow) drags it to the far end, and
    // at 100 drags it back: the arrows never step.
    const track = await (await page.$(`${selector('hsbPick')} .forms-track`)).boundingBox();
    const drag = async (toX) => {
      const [x, y] = await centre(page, `${selector('hsbPick')} .forms-thumb`);
      const seen = new Set();
      await touch(page, 'touchStart', x, y);
      const steps = 12;
      for (let i = 1; i <= steps; ++i) {
        await touch(page, 'touchMove', x + (toX - x) * i / steps, y);
        seen.add(await label(page));
      }
      await touch(page, 'touchEnd', toX, y);
      return seen;
    };
    const right = await drag(track.x + track.width + 20);
    await labelIs(page, ' 100');
    assert.ok(right.size >= 3, `the label followed the finger: ${[...right]}`);
    const left = await drag(track.x - 20);
    await labelIs(page, ' 0');
    assert.ok(left.size >= 3, `the label followed the finger back: ${[...left]}`);

    // A finger just beside the thumb, on the arrow, takes the thumb too: the bar is 73 x 17,
    // the thumb at 0 begins at 17 and at 100 ends at 55; a fingertip's 8 pixels of slack reach
    // 12 and 60.
    const bar = await (await page.$(selector('hsbPick'))).boundingBox();
    const y = bar.y + bar.height / 2;
    for (const [from, to, end] of [[12, 72 + 20, ' 100'], [60, -20, ' 0']]) {
      await touch(page, 'touchStart', bar.x + from, y);
      for (let i = 1; i <= 6; ++i) await touch(page, 'touchMove', bar.x + from + (to - from) * i / 6, y);
      await touch(page, 'touchEnd', bar.x + to, y);
      await labelIs(page, end);
    }
    await page.close();
  });

  // A touchpad sends many small pixel deltas; a mouse in line mode 1 to 3 lines a click.
  test('under forced colours the arrows still point their ways, and thumb and track differ', async () => {
    const {page} = await open();
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setEmulatedMedia', {features: [{name: 'forced-colors', value: 'active'}]});
    assert.ok(await page.evaluate(() => matchMedia('(forced-colors: active)').matches));
    const shot = async (part) => decodePng(
        await (await page.$(`${selector('hsbPick')} ${part}`)).screenshot({type: 'png'}));
    // Where the glyph's ink lies across its own width, -1 (all at its left) to 1: a triangle has
    // more of it towards its base, away from the way it points; a bar is even.
    const lean = (png) => {
      const [r0, g0, b0] = png.at(png.width / 2, 2);  // the face, inside the border
      let ink = 0, moment = 0, left = png.width, right = 0;
      for (let y = 2; y < png.height - 2; ++y) {
        for (let x = 2; x < png.width - 2; ++x) {
          const [r, g, b] = png.at(x, y);
          const away = Math.abs(r - r0) + Math.abs(g - g0) + Math.abs(b - b0);
          if (away < 30) continue;
          ink += away;
          moment += away * x;
          left = Math.min(left, x);
          right = Math.max(right, x);
        }
      }
      assert.ok(ink > 0 && right > left, 'the arrow shows a glyph');
      return (moment / ink - (left + right) / 2) / ((right - left) / 2);
    };
    assert.ok(lean(await shot('.forms-arrow-left')) > 0.15, 'the left arrow points left');
    assert.ok(lean(await shot('.forms-arrow-right')) < -0.15, 'the right arrow points right');
    const track = await shot('.forms-track');
    const thumb = await shot('.forms-thumb');
    const [a, b] = [thumb.at(thumb.width / 2, thumb.height / 2), track.at(track.width - 3, track.height / 2)];
    assert.ok(a.reduce((sum, v, i) => sum + Math.abs(v - b[i]), 0) > 200, `thumb ${a}, track ${b}`);
    await page.close();
  });

  test('the wheel\'s deltas add up to notches, in pixels, lines and pages', async () => {
    const cases = [
      {what: 'a notch in 25 touchpad deltas', mode: 0, deltas: Array(25).fill(4), value: 1},
      {what: 'three notches in 60-pixel deltas', mode: 0, deltas: Array(5).fill(60), value: 3},
      {what: 'a notch of 100 pixels', mode: 0, deltas: [100], value: 1},
      {what: 'a turn back forgets the part-notch', mode: 0, deltas: [90, 90, -20, 90], value: 1},
      {what: 'three lines a notch', mode: 1, deltas: [1, 1, 1, 3], value: 2},
      {what: 'a page a page', mode: 2, deltas: [1], value: 10},
    ];
    const {page} = await open();
    const [x, y] = await centre(page, `${selector('hsbPick')} .forms-track`);
    await page.mouse.move(x, y);
    for (const c of cases) {
      await page.focus(selector('hsbPick'));
      await page.keyboard.press('Home');
      await waitFor(page, () => formsPage.property('hsbPick', 'Value') === '0');
      if (c.mode === 0) {
        for (const d of c.deltas) await page.mouse.wheel({deltaY: d});
      } else {
        // The devtools protocol sends pixels only; lines and pages are sent as a page gets them.
        await page.$eval(selector('hsbPick'), (bar, mode, deltas) => {
          for (const d of deltas) {
            bar.dispatchEvent(new WheelEvent('wheel', {deltaY: d, deltaMode: mode, bubbles: true,
                                                       cancelable: true}));
          }
        }, c.mode, c.deltas);
      }
      // The runtime has taken every event once the page answers; nothing more is on its way.
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
      assert.equal(await property(page, 'hsbPick', 'Value'), String(c.value), c.what);
    }
    await page.close();
  });

  test('a press on the surface, a frame or a label keeps the focus on its control', async () => {
    const {page} = await open();
    const places = {
      surface: '.forms-client',
      frame: `${selector('fraStuff')} legend`,
      label: selector('lblPick'),
    };
    for (const [what, css] of Object.entries(places)) {
      await page.click(`${selector('chkBall')} input`);
      await waitFor(page, () => !document.querySelector('[data-name="imgBall"]').hidden);
      const box = await (await page.$(css)).boundingBox();
      // The surface's own pixels: its top-left corner is clear of every control.
      const [x, y] = what === 'surface' ? [box.x + 100, box.y + 20] : [box.x + 3, box.y + box.height / 2];
      await page.mouse.click(x, y);
      assert.equal(await focused(page), 'chkBall', `after a press on the ${what}`);
      await page.keyboard.press('Space');
      await waitFor(page, () => document.querySelector('[data-name="imgBall"]').hidden);
    }
    await page.close();
  });

  test('the close box is a button named Close that the keyboard reaches and presses', async () => {
    const {page} = await open();
    // From the page around the window, Shift+Tab reaches it and Tab goes on into the window.
    await page.mouse.click(490, 470);
    assert.equal(await focused(page), null);
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    const active = await page.evaluateHandle(() => document.activeElement);
    assert.ok(await active.evaluate((e) => e.tagName === 'BUTTON' && e.closest('.forms-title') !== null));
    assert.equal((await page.accessibility.snapshot({root: active})).name, 'Close');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'optBlue');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await focused(page), 'cmdBall', 'inside the window Shift+Tab keeps its order');
    await page.mouse.click(490, 470);
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Enter');
    await waitFor(page, () => !document.querySelector('.forms-window'));
    assert.match(await page.$eval('.forms-ended-line', (e) => e.textContent), /Reload the page/);
    await page.close();
  });

  test('the ball\'s box shows that it has the focus', async () => {
    const {page} = await open();
    const box = await (await page.$(selector('picBall'))).boundingBox();
    // Its top part, clear of the ball resting at the bottom.
    const clip = {x: box.x, y: box.y, width: box.width, height: box.height / 2};
    const dark = async () => {
      const png = decodePng(await page.screenshot({type: 'png', clip}));
      let count = 0;
      for (let y = 0; y < png.height; ++y) {
        for (let x = 0; x < png.width; ++x) {
          const [r, g, b] = png.rgba(x, y);
          if (r < 80 && g < 80 && b < 80) ++count;
        }
      }
      return count;
    };
    const before = await dark();
    for (let stops = 0; stops < 20 && await focused(page) !== 'picBall'; ++stops) {
      await page.keyboard.press('Tab');
    }
    assert.equal(await focused(page), 'picBall');
    const after = await dark();
    // A dotted line round the box: a dot every other pixel of its sides, at least.
    assert.ok(after - before > box.height / 2, `dark pixels: ${before} unfocused, ${after} focused`);
    await page.close();
  });

  test('the browser finds nothing to report about the form fields', async () => {
    const page = await site.browser.browser.newPage();
    const session = await page.createCDPSession();
    const issues = [];
    session.on('Audits.issueAdded', ({issue}) => issues.push(issue));
    await session.send('Audits.enable');
    await page.goto(`${site.server.origin}/`);
    await waitFor(page, () => document.querySelector('.forms-window:not([hidden])'));
    const fields = await page.$$eval('input, textarea', (all) => all.map((e) => e.id || e.name));
    assert.ok(fields.length >= 11 && fields.every((f) => f), `fields: ${fields}`);
    const about = issues.filter((i) => /form|label|field/i.test(JSON.stringify(i)));
    assert.deepEqual(about, []);
    await session.detach();
    await page.close();
  });
});
