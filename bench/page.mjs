// The web page's costs in Debian's headless Chromium, each beside its target and, where there is
// one, the same measure of an empty page in the same run:
//   the page's files gzipped (target 150 KB), the window painted after navigation (median of 7
//   cold loads, target 300 ms), the renderer's memory above an empty page's (target 30 MB), and
//   the renderers' CPU in 10 s with the ball running (target 0.5 s) and stopped (0.05 s).
//   node bench/page.mjs build-web
import {readFileSync} from 'node:fs';
import {resolve} from 'node:path';
import {gzipSync} from 'node:zlib';

import {launch, openPage, selector, serve} from '../tests/web/harness.mjs';

const dir = resolve(process.argv[2] || 'build-web');
const files = ['index.html', 'Sample.js', 'Sample.wasm'];
const kb = (bytes) => (bytes / 1024).toFixed(1);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const line = (what, value, target) => console.log(`${what.padEnd(46)} ${value.padStart(10)}   target ${target}`);

let total = 0;
for (const file of files) {
  const bytes = readFileSync(resolve(dir, file));
  const packed = gzipSync(bytes, {level: 9}).length;
  total += packed;
  console.log(`  ${file.padEnd(12)} ${kb(bytes.length).padStart(8)} KB, gzipped ${kb(packed).padStart(7)} KB`);
}
line('the page\'s files, gzipped', `${kb(total)} KB`, '<= 150 KB');

const server = await serve(dir);
const emptyUrl = 'data:text/html,<!DOCTYPE html><title>empty</title><p>empty</p>';

// Each renderer's CPU seconds and resident memory, from the browser's own process list.
async function renderers(browser) {
  const session = await browser.target().createCDPSession();
  const {processInfo} = await session.send('SystemInfo.getProcessInfo');
  await session.detach();
  return processInfo.filter((p) => p.type === 'renderer').map((p) => {
    // Its own pages, not those it shares with the browser's other processes.
    let own = 0;
    try {
      const rollup = readFileSync(`/proc/${p.id}/smaps_rollup`, 'utf8');
      for (const field of ['Private_Clean', 'Private_Dirty']) {
        own += Number(new RegExp(field + ':\\s+(\\d+)').exec(rollup)[1]) * 1024;
      }
    } catch { /* the process has gone */ }
    return {pid: p.id, cpu: p.cpuTime, own};
  });
}
const cpuOf = (list) => list.reduce((sum, p) => sum + p.cpu, 0);
const ownOf = (list) => list.reduce((sum, p) => sum + p.own, 0);

async function until(condition, what) {
  const deadline = Date.now() + 20000;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Cold loads: a fresh browser each time, so nothing is cached or compiled before.
const painted = [];
const emptyPainted = [];
for (let run = 0; run < 7; ++run) {
  const chromium = await launch();
  const {page} = await openPage(chromium.browser, server.origin);
  // The page paints nothing before the window, so its first contentful paint is the window's;
  // it must come after the window was shown.
  await until(() => page.evaluate(() => formsPage.timing().painted > 0 &&
                                         performance.getEntriesByName('first-contentful-paint').length > 0),
              'the first paint');
  const {shown, paint} = await page.evaluate(() => ({
    shown: formsPage.timing().shown,
    paint: performance.getEntriesByName('first-contentful-paint')[0].startTime,
  }));
  if (paint < shown) throw new Error(`the page painted at ${paint} ms, before its window showed at ${shown} ms`);
  painted.push(paint);
  const empty = await chromium.browser.newPage();
  await empty.goto(emptyUrl);
  await until(() => empty.evaluate(() => document.readyState === 'complete'), 'the empty page');
  emptyPainted.push(await empty.evaluate(() =>
    performance.getEntriesByType('navigation')[0].loadEventEnd));
  await chromium.close();
}
line('window painted after navigation, median of 7', `${median(painted).toFixed(0)} ms`, '<= 300 ms');
console.log(`  loads: ${painted.map((t) => t.toFixed(0)).join(', ')} ms (first contentful paint); an ` +
            `empty page has loaded at ${median(emptyPainted).toFixed(0)} ms`);

// Memory: the renderers' own pages with the page against those with an empty page, each in a
// browser of its own that holds that one page besides its first blank tab.
async function rendererMemory(url) {
  const chromium = await launch();
  const page = await chromium.browser.newPage();
  await page.goto(url);
  if (url.startsWith('http')) {
    await until(() => page.evaluate(() => typeof formsPage !== 'undefined' &&
                                          formsPage.timing().painted > 0), 'the page');
  }
  await new Promise((r) => setTimeout(r, 1000));  // let start-up allocations settle
  const memory = ownOf(await renderers(chromium.browser));
  return {chromium, page, memory};
}
const empty = await rendererMemory(emptyUrl);
await empty.chromium.close();
const ours = await rendererMemory(server.origin + '/');
const mb = (bytes) => (bytes / 1048576).toFixed(1);
line('renderer memory above an empty page', `${mb(ours.memory - empty.memory)} MB`, '<= 30 MB');
console.log(`  renderers' own memory: ${mb(ours.memory)} MB with the page, ${mb(empty.memory)} MB empty`);

// CPU over 10 s, with the ball running and then stopped.
async function cpuOver(seconds) {
  const before = cpuOf(await renderers(ours.chromium.browser));
  await new Promise((r) => setTimeout(r, seconds * 1000));
  return cpuOf(await renderers(ours.chromium.browser)) - before;
}
// The ticks' rhythm while it runs: the times at which the ball's place changes.
await ours.page.evaluate(() => {
  window.tickTimes = [];
  const ball = document.querySelector('[data-name="shpBall"]');
  new MutationObserver(() => tickTimes.push(performance.now()))
      .observe(ball, {attributes: true, attributeFilter: ['style']});
});
await ours.page.click(selector('cmdBall'));
const running = await cpuOver(10);
const tickTimes = await ours.page.evaluate(() => tickTimes);
const ticks = Number(await ours.page.evaluate(() => formsPage.property('shpBall', 'Top')));
await ours.page.click(selector('cmdBall'));
await new Promise((r) => setTimeout(r, 500));  // the last beep's audio goes quiet
const stopped = await cpuOver(10);
line('renderer CPU in 10 s, ball running', `${running.toFixed(3)} s`, '<= 0.5 s');
line('renderer CPU in 10 s, ball stopped', `${stopped.toFixed(3)} s`, '<= 0.05 s');
const gaps = tickTimes.slice(1).map((t, i) => t - tickTimes[i]);
const span = tickTimes[tickTimes.length - 1] - tickTimes[0];
console.log(`  ${tickTimes.length} ticks, ${(span / gaps.length).toFixed(2)} ms apart on average ` +
            `(${Math.min(...gaps).toFixed(1)} to ${Math.max(...gaps).toFixed(1)} ms)`);
console.log(`  (the ball stood at Top ${ticks} when stopped; audio ${await ours.page.evaluate(() => formsPage.audioState())})`);
await ours.chromium.close();
server.close();
