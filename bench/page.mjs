// The web page's costs in Debian's headless Chromium, each beside its target and, where there is
// one, the same measure of an empty page in the same run:
//   the served files gzipped (target 150 KB), the window painted after navigation against an
//   empty page's first paint, each from the same server in a fresh browser (median of 7 cold
//   loads each, target 2x), the renderer's memory above an empty page's (target 30 MB), and the
//   CPU of every browser process (browser, renderer, GPU, audio and other services) in 10 s with
//   the ball running (target 0.5 s, beside a page that only moves a disc at the same rate: the
//   browser's own floor) and in the 10 s right after Stop (0.05 s).
//   node bench/page.mjs build-web
import {existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {spawn} from 'node:child_process';
import {get} from 'node:http';
import {createInterface} from 'node:readline';
import {fileURLToPath} from 'node:url';

import {launch, openPage, selector, serve} from '../tests/web/harness.mjs';

const dir = resolve(process.argv[2] || 'build-web');
// What a visit fetches: the page, its module, and what installs it and keeps it offline.
const files = ['index.html', 'Sample.js', 'Sample.wasm', 'manifest.webmanifest', 'sw.js', 'Sample.svg'];
const kb = (bytes) => (bytes / 1024).toFixed(1);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
// tools/serve-web on a free port, until close().
async function serveWeb(folder) {
  const script = fileURLToPath(new URL('../tools/serve-web', import.meta.url));
  const child = spawn('python3', [script, folder, '--port', '0'], {stdio: ['ignore', 'pipe', 'ignore']});
  const first = await new Promise((done, fail) => {
    createInterface({input: child.stdout}).once('line', done);
    child.once('exit', (code) => fail(new Error(`tools/serve-web ended with ${code}`)));
  });
  const origin = first.match(/at (http:\/\/\S+?)\/$/)[1];
  return {origin, close: () => child.kill()};
}
// The body's bytes as sent, to a client that accepts gzip.
function transferred(url) {
  return new Promise((done, fail) => {
    get(url, {headers: {'Accept-Encoding': 'gzip'}}, (response) => {
      let bytes = 0;
      response.on('data', (chunk) => { bytes += chunk.length; });
      response.on('end', () => done(bytes));
    }).on('error', fail);
  });
}
const line = (what, value, target) => console.log(`${what.padEnd(46)} ${value.padStart(10)}   target ${target}`);

// Transferred as the README's server sends them: tools/serve-web, with the build's gzipped
// copies, to a browser that accepts gzip (the bytes on the wire, not decoded).
const served = await serveWeb(dir);
let total = 0;
try {
  for (const file of files.filter((f) => existsSync(resolve(dir, f)))) {
    const bytes = readFileSync(resolve(dir, file)).length;
    const sent = await transferred(`${served.origin}/${file}`);
    total += sent;
    console.log(`  ${file.padEnd(20)} ${kb(bytes).padStart(8)} KB, sent ${kb(sent).padStart(7)} KB`);
  }
} finally {
  served.close();
}
line('the page\'s files as tools/serve-web sends them', `${kb(total)} KB`, '<= 150 KB');

const server = await serve(dir);
// The empty page comes from a server of its own, as cold as the page: a file, not a data: URL.
const emptyDir = mkdtempSync(join(tmpdir(), 'sample-empty-'));
writeFileSync(join(emptyDir, 'index.html'), '<!DOCTYPE html><title>empty</title><p>empty</p>\n');
// The floor for the moving ball: a page that only moves a 33-pixel red disc on its own layer
// by 6 pixels every 100 ms, as the ball moves, and nothing else.
writeFileSync(join(emptyDir, 'ticker.html'), `<!DOCTYPE html><title>ticker</title>
<div id="disc" style="width:33px;height:33px;border-radius:50%;background:red;will-change:transform"></div>
<script>
  let y = 0, step = 6;
  setInterval(() => {
    y += step;
    if (y <= 0 || y >= 252) step = -step;
    document.getElementById('disc').style.transform = 'translate(0, ' + y + 'px)';
  }, 100);
</script>
`);
const emptyServer = await serve(emptyDir);
const emptyUrl = emptyServer.origin + '/';

// Each of the browser's processes, its type, CPU seconds and own memory, from its process list.
async function processes(browser) {
  const session = await browser.target().createCDPSession();
  const {processInfo} = await session.send('SystemInfo.getProcessInfo');
  await session.detach();
  return processInfo.map((p) => {
    // Its own pages, not those it shares with the browser's other processes.
    let own = 0;
    try {
      const rollup = readFileSync(`/proc/${p.id}/smaps_rollup`, 'utf8');
      for (const field of ['Private_Clean', 'Private_Dirty']) {
        own += Number(new RegExp(field + ':\\s+(\\d+)').exec(rollup)[1]) * 1024;
      }
    } catch { /* the process has gone */ }
    return {pid: p.id, type: p.type, cpu: p.cpuTime, own};
  });
}
const renderers = async (browser) => (await processes(browser)).filter((p) => p.type === 'renderer');
const ownOf = (list) => list.reduce((sum, p) => sum + p.own, 0);

async function until(condition, what) {
  const deadline = Date.now() + 20000;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Cold loads: a fresh browser each time, so nothing is cached or compiled before; the empty
// page in a fresh browser of its own too, alternating with the page's.
const painted = [];
const firstFrames = [];
const emptyPainted = [];
const firstPaint = (page) => page.evaluate(() =>
  performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? 0);
for (let run = 0; run < 7; ++run) {
  const chromium = await launch();
  const {page} = await openPage(chromium.browser, server.origin);
  await until(async () => (await page.evaluate(() => formsPage.timing().painted)) > 0 &&
                          (await firstPaint(page)) > 0, 'the window\'s first paint');
  painted.push(await page.evaluate(() => formsPage.timing().painted));
  firstFrames.push(await firstPaint(page));  // the frame and caption the HTML draws
  await chromium.close();
  const cold = await launch();
  const empty = await cold.browser.newPage();
  await empty.goto(emptyUrl);
  await until(async () => (await firstPaint(empty)) > 0, 'the empty page\'s first paint');
  emptyPainted.push(await firstPaint(empty));
  await cold.close();
}
const ratioToEmpty = median(painted) / median(emptyPainted);
line('window painted, against an empty page\'s paint', `${ratioToEmpty.toFixed(2)}x`, '<= 2x');
console.log(`  the window painted at ${painted.map((t) => t.toFixed(0)).join(', ')} ms; its frame ` +
            `first at ${median(firstFrames).toFixed(0)} ms; an empty page at ` +
            `${emptyPainted.map((t) => t.toFixed(0)).join(', ')} ms (medians ` +
            `${median(painted).toFixed(0)} and ${median(emptyPainted).toFixed(0)} ms)`);

// Memory: the renderers' own pages with the page against those with an empty page, each in a
// browser of its own that holds that one page besides its first blank tab.
async function rendererMemory(url) {
  const chromium = await launch();
  const page = await chromium.browser.newPage();
  await page.goto(url);
  if (url !== emptyUrl) {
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

// Every process's CPU over 10 s, with the ball running and then stopped, and by type.
async function cpuOver(seconds) {
  const before = await processes(ours.chromium.browser);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = await processes(ours.chromium.browser);
  const byType = {};
  for (const p of after) {
    const was = before.find((b) => b.pid === p.pid);
    byType[p.type] = (byType[p.type] || 0) + p.cpu - (was ? was.cpu : 0);
  }
  return {total: Object.values(byType).reduce((a, b) => a + b, 0), byType};
}
const types = (cpu) => Object.entries(cpu.byType).map(([t, v]) => `${t} ${v.toFixed(3)}`).join(', ');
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
// The 10 s right after Stop: the last beep's sound and its audio service going quiet count.
await ours.page.click(selector('cmdBall'));
const stopped = await cpuOver(10);
line('all processes\' CPU in 10 s, ball running', `${running.total.toFixed(3)} s`, '<= 0.5 s');
console.log(`  ${types(running)}`);
line('all processes\' CPU in the 10 s after Stop', `${stopped.total.toFixed(3)} s`, '<= 0.05 s');
console.log(`  ${types(stopped)}`);
const gaps = tickTimes.slice(1).map((t, i) => t - tickTimes[i]);
const span = tickTimes[tickTimes.length - 1] - tickTimes[0];
console.log(`  ${tickTimes.length} ticks, ${(span / gaps.length).toFixed(2)} ms apart on average ` +
            `(${Math.min(...gaps).toFixed(1)} to ${Math.max(...gaps).toFixed(1)} ms)`);
console.log(`  (the ball stood at Top ${ticks} when stopped; audio ${await ours.page.evaluate(() => formsPage.audioState())})`);
await ours.chromium.close();
// The reference, in a browser of its own: what Chromium costs to move a disc at the same rate.
const ticker = await launch();
const tickerPage = await ticker.browser.newPage();
await tickerPage.goto(emptyServer.origin + '/ticker.html');
await new Promise((r) => setTimeout(r, 1000));  // past the start-up, as the page is
const tickerBefore = await processes(ticker.browser);
await new Promise((r) => setTimeout(r, 10000));
const tickerCpu = (await processes(ticker.browser)).reduce((sum, p) => {
  const was = tickerBefore.find((b) => b.pid === p.pid);
  return sum + p.cpu - (was ? was.cpu : 0);
}, 0);
await ticker.close();
console.log(`  beside it, a page that only moves a disc at the same rate, all processes: ${tickerCpu.toFixed(3)} s in 10 s`);

// A paste of 10 MiB into the text box, refused past its 64 KiB before the browser inserts it,
// beside the same paste into a plain text area of an empty page: what the browser alone costs to
// take it in. From Ctrl+V to the beep (or to the text in the area), median of 3.
writeFileSync(join(emptyDir, 'area.html'), '<!DOCTYPE html><title>area</title><textarea></textarea>\n');
const pasted = 10 * 1024 * 1024;
const pasting = await launch();
async function pasteTime(page, area, done) {
  await page.browserContext().overridePermissions(new URL(page.url()).origin,
                                                  ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const times = [];
  for (let i = 0; i < 3; ++i) {
    await page.click(area);
    await page.evaluate((n) => navigator.clipboard.writeText('y'.repeat(n)), pasted);
    const start = Date.now();
    await page.keyboard.down('Control');
    await page.keyboard.press('v');
    await page.keyboard.up('Control');
    await page.waitForFunction(done, {timeout: 120000, polling: 20}, i);
    times.push(Date.now() - start);
    await page.$eval(area, (e) => { e.value = ''; });
  }
  return median(times);
}
const ourPage = (await openPage(pasting.browser, server.origin)).page;
const heapBefore = await ourPage.evaluate(() => formsPage.heapBytes());
const refused = await pasteTime(ourPage, selector('txtBox'), (i) => formsPage.beeps() === i + 1);
const heapGrown = (await ourPage.evaluate(() => formsPage.heapBytes())) - heapBefore;
const areaPage = await pasting.browser.newPage();
await areaPage.goto(emptyServer.origin + '/area.html');
const inserted = await pasteTime(areaPage, 'textarea', () => document.querySelector('textarea').value.length > 0);
await pasting.close();
line('a 10 MiB paste refused by the text box', `${refused} ms`, '< 1000 ms');
console.log(`  beside it, the same paste into a plain text area: ${inserted} ms; ` +
            `the module's memory grew ${kb(heapGrown)} KB`);

server.close();
emptyServer.close();
rmSync(emptyDir, {recursive: true, force: true});
