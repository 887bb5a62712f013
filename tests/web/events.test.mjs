// The event log beside the page's window: the lines of a scripted session against the headless
// runtime's for the same session (sample_event_script, from the desktop build), the list
// following the log past its capacity, Pause, Clear and "Timer events", the keyboard and a
// reader's tree, where it goes on wide and narrow pages, and the window's pixels with it open.
//   SAMPLE_PAGE_DIR=build-web SAMPLE_EVENT_SCRIPT=build/tests/sample/sample_event_script \
//     node --test tests/web/events.test.mjs
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {resolve} from 'node:path';
import {describe, test} from 'node:test';

import {click, decodePng, focused, selector, servedPage, waitFor} from './harness.mjs';

const dir = resolve(process.env.SAMPLE_PAGE_DIR || 'build-web');
const scriptTool = resolve(process.env.SAMPLE_EVENT_SCRIPT || 'build/tests/sample/sample_event_script');

const site = servedPage(dir);

// The headless runtime's log of the same steps, from `observe` on (the first step unless given).
function headless(steps) {
  const all = steps.includes('observe') ? steps : ['observe', ...steps];
  return execFileSync(scriptTool, all, {encoding: 'utf8', maxBuffer: 64 << 20})
      .split('\n').filter((l) => l !== '');
}

// The lines without their times: an outermost line loses its time, the others the margin under
// it. The page's times are its clock's, the headless runtime's its own.
function untimed(lines) {
  let margin = 0;
  return lines.map((line) => {
    if (/^\d/.test(line)) {
      margin = line.indexOf('  ') + 2;
      return line.slice(margin);
    }
    return line.slice(margin);
  });
}

const listed = (page) => page.$$eval('.forms-events-list > li', (items) => items.map((i) => i.textContent));
const count = (lines, line) => untimed(lines).filter((l) => l === line).length;
// Waits until the page's list holds `n` of the (untimed) line.
async function listedAtLeast(page, line, n = 1) {
  await waitFor(page, (l, k) => [...document.querySelectorAll('.forms-events-list > li')]
      .filter((i) => i.textContent.replace(/^\d+\.\d{3} {2}/, '').trim() === l.trim()).length >= k, line, n);
}

async function open(width = 1000, height = 600) {
  const opened = await site.open();
  await opened.page.setViewport({width, height});
  return opened;
}
async function showEvents(page) {
  await page.click('[data-forms-events]');
  await waitFor(page, () => document.activeElement &&
                            document.activeElement.matches('.forms-events-list'));
}
// The focus back on the window's control, through its close box.
async function backToWindow(page) {
  await page.focus('.forms-close');
  await page.keyboard.press('Tab');
  await waitFor(page, () => document.activeElement.closest('.forms-client') !== null);
}

describe('the page\'s event log', () => {
  test('lists the same lines as the headless runtime for the same session', async () => {
    const {page, errors} = await open();
    await showEvents(page);
    // Every tick a line, so that the ticks can be counted.
    await page.click('.forms-events-bar input[type=checkbox]');
    await click(page, 'optRed');
    await listedAtLeast(page, '  frmSample.BackColor = 0x000000FF (was 0x00FF0000)');
    await click(page, 'cmdBall');
    await listedAtLeast(page, 'timBall_Timer', 2);
    await click(page, 'cmdBall');
    await listedAtLeast(page, '  cmdBall.Caption = "Start" (was "Stop")');
    await click(page, 'chkBall');
    await listedAtLeast(page, '  imgBall.Visible = True   (was False)');
    const bar = await (await page.$(selector('hsbPick'))).boundingBox();
    await page.mouse.click(bar.x + bar.width - bar.height / 2, bar.y + bar.height / 2);
    await listedAtLeast(page, '  lblPick.Caption = " 1"   (was "0")');
    await click(page, 'cmdBeep');
    await listedAtLeast(page, 'cmdBeep_Click');
    await click(page, 'txtBox');
    await page.keyboard.type('hi');
    await listedAtLeast(page, 'txtBox_Change (no handler)', 2);

    const lines = await listed(page);
    const ticks = count(lines, 'timBall_Timer');
    const expected = headless(['click', 'optRed', 'click', 'cmdBall', 'advance', String(100 * ticks),
                               'click', 'cmdBall', 'click', 'chkBall', 'scroll', 'hsbPick', 'LineRight',
                               'release', 'hsbPick', 'click', 'cmdBeep', 'type', 'txtBox', 'h',
                               'type', 'txtBox', 'hi']);
    assert.deepEqual(untimed(lines), untimed(expected));
    // The times are the page's clock in seconds, each outermost line's: they go on, and the
    // ball ran for two ticks at least between Start and Stop.
    const times = lines.filter((l) => /^\d/.test(l)).map((l) => /^(\d+\.\d{3}) {2}\S/.exec(l));
    assert.ok(times.every(Boolean), lines.join('\n'));
    const seconds = times.map((t) => Number(t[1]));
    assert.ok(seconds.every((t, i) => i === 0 || t >= seconds[i - 1]), seconds.join());
    const started = lines.findIndex((l) => l.endsWith('  cmdBall_Click'));
    const stopped = lines.findLastIndex((l) => l.endsWith('  cmdBall_Click'));
    assert.ok(Number(lines[stopped].slice(0, 5)) - Number(lines[started].slice(0, 5)) >= 0.19,
              `${lines[started]} to ${lines[stopped]}`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('keeps the newest 10,000 lines as the oldest go', async () => {
    const {page} = await open();
    await showEvents(page);
    await click(page, 'cmdBeep');
    await listedAtLeast(page, '  Beep');
    // 10,000 changes of the text box in one go, each a line, and a toy's three.
    const changes = 10000;
    await page.$eval(selector('txtBox'), (area, n) => {
      for (let i = 0; i < n; ++i) {
        area.value = i % 2 ? 'b' : 'a';
        area.dispatchEvent(new Event('input', {bubbles: true}));
      }
    }, changes);
    await click(page, 'chkBall');
    await listedAtLeast(page, '  imgBall.Visible = True   (was False)');
    const steps = ['click', 'cmdBeep'];
    for (let i = 0; i < changes; ++i) steps.push('type', 'txtBox', i % 2 ? 'b' : 'a');
    steps.push('click', 'chkBall');
    const all = headless(steps);
    assert.ok(all.length > 10000);
    const lines = await listed(page);
    assert.equal(lines.length, 10000);
    assert.deepEqual(untimed(lines), untimed(all.slice(-10000)));
    // Full, a line or two more each drop as many from the top.
    for (const toy of ['chkBear', 'chkDoll']) {
      await click(page, toy);
      await listedAtLeast(page, `  img${toy.slice(3)}.Visible = True   (was False)`);
      steps.push('click', toy);
      assert.deepEqual(untimed(await listed(page)), untimed(headless(steps).slice(-10000)), `after ${toy}`);
    }
    // Scrolled to the newest line.
    const list = await page.$eval('.forms-events-list', (l) => l.scrollHeight - l.clientHeight - l.scrollTop);
    assert.ok(list < 1, `${list} pixels below the list's view`);
    await page.close();
  });

  test('Pause holds the list, Clear empties it and Timer events folds the ticks', async () => {
    const {page} = await open();
    await showEvents(page);
    // Folded at first: a line a second.
    await click(page, 'cmdBall');
    await waitFor(page, () => [...document.querySelectorAll('.forms-events-list > li')]
        .some((i) => /^\d+\.\d{3} {2}timBall_Timer \u00d7\d+, shpBall\.Top \d+ \u2192 \d+$/.test(i.textContent)));
    // A line a second, each where the last left the ball, its last line replaced as ticks come.
    await waitFor(page, () => [...document.querySelectorAll('.forms-events-list > li')]
        .filter((i) => i.textContent.includes('timBall_Timer \u00d7')).length >= 3);
    const folds = (await listed(page)).map((l) => /^(\d+\.\d{3}) {2}timBall_Timer \u00d7(\d+), shpBall\.Top (\d+) \u2192 (\d+)/.exec(l))
        .filter(Boolean);
    assert.ok(folds.every((f, i) => i === 0 || (f[1] !== folds[i - 1][1] && f[3] === folds[i - 1][4])),
              folds.map((f) => f[0]).join('\n'));
    assert.ok(folds.every((f) => Number(f[2]) <= 10), folds.map((f) => f[0]).join('\n'));
    // Each of the ball's moves counted.
    await page.$eval(selector('shpBall'), (ball) => {
      window.moves = 0;
      new MutationObserver(() => ++window.moves).observe(ball, {attributes: true, attributeFilter: ['style']});
    });
    await page.click('.forms-events-bar button:first-child');
    assert.equal(await page.$eval('.forms-events-bar button:first-child', (b) => b.getAttribute('aria-pressed')), 'true');
    const held = await listed(page);
    // Fifteen ticks, three times as many as the list waits at most to follow.
    await page.evaluate(() => { window.movesAtPause = window.moves; });
    await waitFor(page, () => window.moves >= window.movesAtPause + 15);
    assert.deepEqual(await listed(page), held, 'the list moved while paused');
    await page.click('.forms-events-bar button:first-child');
    await waitFor(page, (n) => document.querySelectorAll('.forms-events-list > li').length !== n ||
                               document.querySelector('.forms-events-list > li:last-child').textContent !== n,
                  held.length);
    await waitFor(page, (last) => document.querySelector('.forms-events-list > li:last-child').textContent !== last,
                  held[held.length - 1]);
    // Clear, and the timer's ticks shown one by one and folded again: the list changes at once.
    const at = (clickWhat) => page.evaluate((what) => {
      document.querySelector(what).click();
      return [...document.querySelectorAll('.forms-events-list > li')].map((i) => i.textContent);
    }, clickWhat);
    assert.deepEqual(await at('.forms-events-bar button:nth-child(2)'), []);
    await waitFor(page, () => document.querySelectorAll('.forms-events-list > li').length >= 2);
    const shown = await at('.forms-events-bar input[type=checkbox]');
    assert.ok(shown.length > 0 && shown.every((l) => !l.includes('\u00d7')), shown.join('\n'));
    assert.ok(shown.some((l) => /^\d+\.\d{3} {2}timBall_Timer$/.test(l)), shown.join('\n'));
    const folded = await at('.forms-events-bar input[type=checkbox]');
    assert.ok(folded.length < shown.length && folded.some((l) => l.includes('timBall_Timer \u00d7')),
              folded.join('\n'));
    await page.close();
  });

  test('hidden, it lists nothing; shown again, it begins afresh', async () => {
    const {page} = await open();
    await showEvents(page);
    await click(page, 'cmdBeep');
    await listedAtLeast(page, 'cmdBeep_Click');
    await page.click('[data-forms-events]');
    assert.equal(await page.$('.forms-events'), null);
    assert.equal(await page.$eval('[data-forms-events]', (b) => [b.textContent, b.getAttribute('aria-expanded')].join()),
                 'Show events,false');
    await click(page, 'optGreen');
    await showEvents(page);
    await click(page, 'optRed');
    await listedAtLeast(page, 'optRed_Click');
    assert.deepEqual(untimed(await listed(page)), untimed(headless(['click', 'optGreen', 'observe', 'click', 'optRed'])));
    await page.close();
  });

  test('the keyboard reaches the button, the list and its controls, and a reader reads a list', async () => {
    const {page} = await open();
    const shift = async (key) => {
      await page.keyboard.down('Shift');
      await page.keyboard.press(key);
      await page.keyboard.up('Shift');
    };
    const active = () => page.evaluate(() => {
      const e = document.activeElement;
      return e.matches('[data-forms-events]') ? 'button' : e.matches('.forms-close') ? 'close'
          : e.matches('.forms-events-list') ? 'list' : e.closest('.forms-events-bar') ? e.textContent || e.type
          : e.closest('.forms-client') ? 'window' : e.tagName;
    });
    // From the page around the window: Shift+Tab to its close box, and on to the page's button.
    await page.mouse.click(990, 590);
    await shift('Tab');
    assert.equal(await active(), 'close');
    await shift('Tab');
    assert.equal(await active(), 'button');
    await page.keyboard.press('Enter');
    await waitFor(page, () => document.activeElement.matches('.forms-events-list'));
    const order = [];
    for (let i = 0; i < 3; ++i) {
      await page.keyboard.press('Tab');
      order.push(await active());
    }
    assert.deepEqual(order, ['Pause', 'Clear', 'checkbox']);
    for (let i = 0; i < 3; ++i) await shift('Tab');
    assert.equal(await active(), 'list');
    await shift('Tab');
    assert.equal(await active(), 'close');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'optBlue');
    await page.keyboard.press('ArrowDown');  // the window's keys are its own still
    await listedAtLeast(page, 'optRed_Click');

    // The browser's accessibility tree: a list named Events whose items are the lines, with no
    // live region anywhere in the log.
    const session = await page.createCDPSession();
    const {nodes} = await session.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const list = nodes.find((n) => n.role?.value === 'list' && n.name?.value === 'Events');
    assert.ok(list, 'no list named Events');
    assert.ok(list.properties.some((p) => p.name === 'focusable' && p.value.value));
    const items = list.childIds.map((id) => byId.get(id)).filter((n) => n && !n.ignored);
    assert.ok(items.length > 0 && items.every((n) => n.role.value === 'listitem'));
    const text = (node) => node.name?.value || (node.childIds || []).map((id) => byId.get(id))
        .filter(Boolean).map(text).join('');
    assert.deepEqual(items.map((n) => text(n).trim()), (await listed(page)).map((l) => l.trim()));
    const region = nodes.find((n) => n.name?.value === 'Lumora - Sample: Events');
    assert.ok(region, 'no region named after the window');
    const under = (node) => [node, ...(node.childIds || []).map((id) => byId.get(id)).filter(Boolean).flatMap(under)];
    assert.deepEqual(under(region).flatMap((n) => n.properties || []).filter((p) => p.name === 'live'), []);
    await session.detach();
    await page.close();
  });

  test('sits beside the window on a wide page and below it on a narrow one', async () => {
    for (const [width, beside] of [[1000, true], [500, false], [360, false]]) {
      const {page} = await open(width, 640);
      await showEvents(page);
      const win = await (await page.$('.forms-window')).boundingBox();
      const log = await (await page.$('.forms-events')).boundingBox();
      if (beside) {
        assert.ok(log.x >= win.x + win.width && Math.abs(log.y - win.y) < 1 &&
                  Math.abs(log.height - win.height) < 1, `at ${width}: ${JSON.stringify({win, log})}`);
      } else {
        assert.ok(log.y >= win.y + win.height && log.x >= 0 && log.x + log.width <= width,
                  `at ${width}: ${JSON.stringify({win, log})}`);
      }
      await page.close();
    }
  });

  test('leaves the window as it is, pixel for pixel', async () => {
    for (const width of [1000, 500]) {
      const {page} = await open(width, 640);
      const pixels = async () => {
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const png = decodePng(await (await page.$('.forms-window')).screenshot({type: 'png'}));
        return png;
      };
      const alone = await pixels();
      await showEvents(page);
      await backToWindow(page);
      const beside = await pixels();
      assert.equal(beside.width, alone.width);
      assert.equal(beside.height, alone.height);
      let differ = 0;
      for (let y = 0; y < alone.height; ++y) {
        for (let x = 0; x < alone.width; ++x) {
          if (alone.rgba(x, y).join() !== beside.rgba(x, y).join()) ++differ;
        }
      }
      assert.equal(differ, 0, `at ${width}: ${differ} pixels differ`);
      await page.close();
    }
  });
});
