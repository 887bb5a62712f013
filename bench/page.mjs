// The web page's costs in Debian's headless Chromium and Firefox ESR, at a device scale of 1 and
// of 1.5, each beside its target and, where there is one, the same measure of an empty page in
// the same run:
//   the served files as tools/serve-web sends them (target 150 KB); the window painted after
//   navigation against an empty page's first paint, each from the same server in a fresh browser
//   (median of 7 cold loads each, alternating, or SAMPLE_PAGE_ROUNDS; target 2x); with every toy picture shown and text
//   in the box, the memory of the page's processes (Chromium's renderers, Firefox's tab
//   processes) above an empty page's, at rest and after a paste of 10 MiB that the box refuses
//   (target 30 MB); and the CPU of every process of the browser in 10 s with the ball running
//   (target 0.5 s, beside a page that only moves a disc at the same rate: the browser's own
//   floor), the same with the event log shown beside the window (target 1.5x the ball alone),
//   and in the 10 s right after Stop (0.05 s). Background pages are throttled as the
//   browsers do it for their users. CPU is each process's own clock (/proc/PID/schedstat).
//   node bench/page.mjs build-web [--before DIR] [chromium|firefox]...
// --before DIR: another build of the page (an older one), loaded cold in the same rounds,
// alternating with this one and the empty page, so that a change is measured against what it
// changed on the same machine at the same load.
import {existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {spawn} from 'node:child_process';
import {get} from 'node:http';
import {createInterface} from 'node:readline';
import {fileURLToPath} from 'node:url';

import {click, launch, openPage, selector, serve} from '../tests/web/harness.mjs';

const args = process.argv.slice(2);
const beforeAt = args.indexOf('--before');
const beforeDir = beforeAt >= 0 ? resolve(args.splice(beforeAt, 2)[1] ?? '') : null;
const dir = resolve(args[0] || 'build-web');
// What a visit fetches: the page, its module, and what installs it and keeps it offline.
const files = ['index.html', 'Sample.js', 'Sample.wasm', 'manifest.webmanifest', 'sw.js', 'Sample.svg'];
const kb = (bytes) => (bytes / 1024).toFixed(1);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
// A median with the spread of its values.
const spread = (values) => `${median(values).toFixed(0)} ms (${Math.min(...values).toFixed(0)} to ` +
                           `${Math.max(...values).toFixed(0)})`;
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
const kinds = args.length > 1 ? args.slice(1) : ['chromium', 'firefox'];
const beforeServer = beforeDir ? await serve(beforeDir) : null;
const scales = [1, 1.5];
const rounds = Number(process.env.SAMPLE_PAGE_ROUNDS || 7);  // cold loads of each page

// The browser's processes from /proc: each with its command line, the nanoseconds it has run
// and its own memory (the pages it does not share).
function processTree(root) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone meanwhile */ }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; ++i) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree.flatMap((pid) => {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').join(' ').trim();
      const cpu = Number(readFileSync(`/proc/${pid}/schedstat`, 'utf8').split(' ')[0]) / 1e9;
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      let own = 0;
      for (const field of ['Private_Clean', 'Private_Dirty']) {
        own += Number(new RegExp(field + ':\\s+(\\d+)').exec(rollup)?.[1] ?? 0) * 1024;
      }
      return [{pid, command, cpu, own}];
    } catch {
      return [];  // gone meanwhile
    }
  });
}
// The processes that hold pages: Chromium's renderers, Firefox's tab processes.
// (A forked process may write its whole command line as one string.)
const holdsPages = (p) => / --type=renderer( |$)/.test(p.command) ||
                          (/ -contentproc /.test(p.command) && / tab$/.test(p.command));
const processesOf = (session) => processTree(session.browser.process().pid);

async function until(condition, what) {
  const deadline = Date.now() + 30000;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
async function openAt(session, url, scale) {
  const page = await session.browser.newPage();
  await page.setViewport({width: 500, height: 480, deviceScaleFactor: scale});
  await page.goto(url);
  return page;
}
const windowPainted = (page) => page.evaluate(() =>
  typeof formsPage !== 'undefined' && formsPage.timing().painted > 0);
const firstPaint = (page) => page.evaluate(() =>
  performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? 0);

// Cold loads: a fresh browser each time, so nothing is cached or compiled before; the empty
// page in a fresh browser of its own too, alternating with the page's.
async function coldLoads(kind, scale) {
  const painted = [], frames = [], empty = [], before = [];
  async function load(origin, into, frameInto) {
    const ours = await launch({browser: kind, throttling: true});
    try {
      const page = await openAt(ours, origin + '/', scale);
      await until(async () => (await windowPainted(page)) && (await firstPaint(page)) > 0,
                  'the window\'s first paint');
      into.push(await page.evaluate(() => formsPage.timing().painted));
      frameInto?.push(await firstPaint(page));  // the frame and caption the HTML draws
    } finally {
      await ours.close();
    }
  }
  for (let run = 0; run < rounds; ++run) {
    await load(server.origin, painted, frames);
    if (beforeServer) await load(beforeServer.origin, before, null);
    const cold = await launch({browser: kind, throttling: true});
    try {
      const page = await openAt(cold, emptyUrl, scale);
      await until(async () => (await firstPaint(page)) > 0, 'the empty page\'s first paint');
      empty.push(await firstPaint(page));
    } finally {
      await cold.close();
    }
  }
  const ratio = median(painted) / median(empty);
  line(`  window painted, against an empty page's paint`, `${ratio.toFixed(2)}x`, '<= 2x');
  console.log(`    the window painted at ${painted.map((t) => t.toFixed(0)).join(', ')} ms; its frame ` +
              `first at ${median(frames).toFixed(0)} ms; an empty page at ` +
              `${empty.map((t) => t.toFixed(0)).join(', ')} ms (medians ` +
              `${median(painted).toFixed(0)} and ${median(empty).toFixed(0)} ms)`);
  console.log(`    painted ${spread(painted)}, an empty page ${spread(empty)}`);
  if (beforeServer) {
    console.log(`    the build before: painted ${spread(before)}, ` +
                `${(median(before) / median(empty)).toFixed(2)}x an empty page's paint`);
  }
}

// The clipboard holds `text`, as a copy in another tab would leave it.
async function copy(kind, session, page, text) {
  if (kind === 'chromium') {
    await session.browser.defaultBrowserContext().overridePermissions(
        new URL(page.url()).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  }
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
}
const mb = (bytes) => (bytes / 1048576).toFixed(1);
// Every process's CPU over `seconds`, those that came and went meanwhile apart.
async function cpuOver(session, seconds) {
  const before = processesOf(session);
  await pause(seconds * 1000);
  const after = processesOf(session);
  return after.reduce((sum, p) => sum + p.cpu - (before.find((b) => b.pid === p.pid)?.cpu ?? 0), 0);
}

// Memory and CPU in use: the page with every toy shown and text in its box, beside an empty page
// and a page that only moves a disc, each in a browser of its own.
async function inUse(kind, scale) {
  const blank = await launch({browser: kind, throttling: true});
  let emptyMemory = 0;
  try {
    await openAt(blank, emptyUrl, scale);
    await pause(1000);  // let start-up allocations settle, as for the page
    emptyMemory = processesOf(blank).filter(holdsPages).reduce((sum, p) => sum + p.own, 0);
  } finally {
    await blank.close();
  }
  const session = await launch({browser: kind, throttling: true});
  try {
    const page = await openAt(session, server.origin + '/', scale);
    await until(() => windowPainted(page), 'the window');
    for (const toy of ['chkTop', 'chkTrike', 'chkWagon', 'chkDoll', 'chkBear', 'chkBall']) {
      await click(page, toy);
    }
    await click(page, 'txtBox');
    await page.keyboard.type('Some text in the box.');
    await until(async () => (await page.evaluate(() =>
        [...document.querySelectorAll('.forms-image')].filter((c) => !c.hidden).length)) === 6,
                'every toy shown');
    await pause(1000);
    const memory = () => processesOf(session).filter(holdsPages).reduce((sum, p) => sum + p.own, 0);
    const atRest = memory();
    const heap = await page.evaluate(() => formsPage.heapBytes());
    line('  page\'s processes\' memory above an empty page\'s', `${mb(atRest - emptyMemory)} MB`, '<= 30 MB');
    console.log(`    ${mb(atRest)} MB with the page (every toy shown, text in the box), ${mb(emptyMemory)} MB empty`);
    // A paste of 10 MiB, which the box refuses with a beep before it reaches the module.
    const beeps = await page.evaluate(() => formsPage.beeps());
    await copy(kind, session, page, 'x'.repeat(10 * 1048576));
    await pause(1000);
    const copied = memory();  // the copy's own: the text held by the tab that wrote it
    await page.keyboard.down('Control');
    await page.keyboard.press('v');
    await page.keyboard.up('Control');
    await until(async () => (await page.evaluate(() => formsPage.beeps())) > beeps, 'the paste\'s refusal');
    await pause(1000);
    const pasted = memory();
    line('  the same after a refused paste of 10 MiB', `${mb(pasted - emptyMemory)} MB`, '<= 30 MB');
    console.log(`    ${mb(copied - atRest)} MB of it the copy's own, before the paste; ` +
                `the module's heap ${mb(heap)} MB before the paste, ` +
                `${mb(await page.evaluate(() => formsPage.heapBytes()))} MB after`);

    // The ticks' rhythm while it runs: the times at which the ball's place changes.
    await page.evaluate(() => {
      window.tickTimes = [];
      const ball = document.querySelector('[data-name="shpBall"]');
      let at = ball.style.transform;  // a move to whole device pixels is no tick
      new MutationObserver(() => {
        if (ball.style.transform !== at) tickTimes.push(performance.now());
        at = ball.style.transform;
      }).observe(ball, {attributes: true, attributeFilter: ['style']});
    });
    await page.click(selector('cmdBall'));
    const running = await cpuOver(session, 10);
    const tickTimes = await page.evaluate(() => tickTimes);
    // The same ball with the event log shown beside the window, its timer events folded (as it
    // opens) and then each a line.
    await page.click('[data-forms-events]');
    await until(() => page.evaluate(() => document.querySelector('.forms-events-list > li') !== null),
                'the event log\'s first line');
    const logged = await cpuOver(session, 10);
    await page.click('.forms-events-bar input[type=checkbox]');
    const loggedEveryTick = await cpuOver(session, 10);
    await page.click('[data-forms-events]');
    // The 10 s right after Stop: the last beep's sound and its audio service going quiet count.
    await page.click(selector('cmdBall'));
    const stopped = await cpuOver(session, 10);
    line('  all processes\' CPU in 10 s, ball running', `${running.toFixed(3)} s`, '<= 0.5 s');
    line('  all processes\' CPU in the 10 s after Stop', `${stopped.toFixed(3)} s`, '<= 0.05 s');
    line('  ball running with the event log, against not', `${(logged / running).toFixed(2)}x`, '<= 1.5x');
    console.log(`    ${logged.toFixed(3)} s in 10 s with the log, ${running.toFixed(3)} s without; ` +
                `each tick a line of the log: ${loggedEveryTick.toFixed(3)} s`);
    const gaps = tickTimes.slice(1).map((t, i) => t - tickTimes[i]);
    const span = tickTimes[tickTimes.length - 1] - tickTimes[0];
    console.log(`    ${tickTimes.length} ticks, ${(span / gaps.length).toFixed(2)} ms apart on average ` +
                `(${Math.min(...gaps).toFixed(1)} to ${Math.max(...gaps).toFixed(1)} ms); audio ` +
                `${await page.evaluate(() => formsPage.audioState())} after Stop`);
  } finally {
    await session.close();
  }
  // The reference, in a browser of its own: what the browser costs to move a disc at the same rate.
  const ticker = await launch({browser: kind, throttling: true});
  try {
    await openAt(ticker, emptyServer.origin + '/ticker.html', scale);
    await pause(1000);  // past the start-up, as the page is
    console.log(`    beside it, a page that only moves a disc at the same rate, all processes: ` +
                `${(await cpuOver(ticker, 10)).toFixed(3)} s in 10 s`);
  } finally {
    await ticker.close();
  }
}

try {
  for (const kind of kinds) {
    for (const scale of scales) {
      console.log(`${kind}, device scale ${scale}:`);
      await coldLoads(kind, scale);
      await inUse(kind, scale);
    }
  }
  if (kinds.includes('chromium')) {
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
    let refused = 0, heapGrown = 0, inserted = 0;
    try {
      const ourPage = (await openPage(pasting.browser, server.origin)).page;
      const heapBefore = await ourPage.evaluate(() => formsPage.heapBytes());
      refused = await pasteTime(ourPage, selector('txtBox'), (i) => formsPage.beeps() === i + 1);
      heapGrown = (await ourPage.evaluate(() => formsPage.heapBytes())) - heapBefore;
      const areaPage = await pasting.browser.newPage();
      await areaPage.goto(emptyServer.origin + '/area.html');
      inserted = await pasteTime(areaPage, 'textarea', () => document.querySelector('textarea').value.length > 0);
    } finally {
      await pasting.close();
    }
    line('a 10 MiB paste refused by the text box', `${refused} ms`, '< 1000 ms');
    console.log(`  beside it, the same paste into a plain text area: ${inserted} ms; ` +
                `the module's memory grew ${kb(heapGrown)} KB`);
  }
} finally {
  server.close();
  beforeServer?.close();
  emptyServer.close();
  rmSync(emptyDir, {recursive: true, force: true});
}
