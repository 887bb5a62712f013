// What the page's tests share: a static server on 127.0.0.1 for the built page, Debian's
// Chromium driven through puppeteer-core, and small readers of what the page shows.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, existsSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join, normalize} from 'node:path';
import {after, before} from 'node:test';
import {inflateSync} from 'node:zlib';

import puppeteer from 'puppeteer-core';

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.webmanifest': 'application/manifest+json', '.ico': 'image/x-icon',
               '.svg': 'image/svg+xml'};

// Serves the files of `dir` (the page's build folder) on a free port of 127.0.0.1.
export async function serve(dir) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(dir, path.endsWith('/') ? join(path, 'index.html') : path);
    if (!file.startsWith(dir) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[extname(file)] || 'application/octet-stream'});
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  // Closed, it answers nothing more, also on connections the browser keeps open.
  return {origin: `http://127.0.0.1:${server.address().port}`, close: () => {
    server.close();
    server.closeAllConnections();
  }};
}

// Debian's browsers: SAMPLE_CHROMIUM or SAMPLE_FIREFOX, else `chromium` or `firefox-esr` on the
// PATH. Nothing is downloaded.
export function chromiumPath() {
  if (process.env.SAMPLE_CHROMIUM) return process.env.SAMPLE_CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
}
export function firefoxPath() {
  if (process.env.SAMPLE_FIREFOX) return process.env.SAMPLE_FIREFOX;
  return execFileSync('sh', ['-c', 'command -v firefox-esr'], {encoding: 'utf8'}).trim();
}

// `browser`: 'chromium', or 'firefox' (Firefox ESR over WebDriver BiDi). `scrollbars`: show
// them as a person sees them (puppeteer hides them in Chromium unless told). `throttling`: slow
// background pages' timers and renderers as Chromium does for its users (puppeteer turns that
// off unless told; Firefox keeps it).
export async function launch({browser: kind = 'chromium', scrollbars = false, throttling = false} = {}) {
  const profile = mkdtempSync(join(tmpdir(), `sample-${kind}-`));
  let browser;
  if (kind === 'firefox') {
    browser = await puppeteer.launch({browser: 'firefox', executablePath: firefoxPath(),
                                      headless: true, userDataDir: profile,
                                      // The ball beeps from a timer, before any gesture.
                                      extraPrefsFirefox: {'media.autoplay.default': 0}});
  } else {
    const args = [
      '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
      // The ball beeps from a timer, which a page may do only after a gesture otherwise.
      '--autoplay-policy=no-user-gesture-required',
    ];
    // Chromium's sandbox cannot run as root.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    // Puppeteer's defaults that this launch leaves out.
    const dropped = [...(scrollbars ? ['--hide-scrollbars'] : []),
                     ...(throttling ? ['--disable-background-timer-throttling',
                                       '--disable-backgrounding-occluded-windows',
                                       '--disable-renderer-backgrounding'] : [])];
    browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args,
                                      ignoreDefaultArgs: dropped});
  }
  return {browser, close: async () => {
    await browser.close();
    rmSync(profile, {recursive: true, force: true});
  }};
}

// Opens the page and waits for the window to show. Every request the page makes, its errors and
// its console's lines are kept.
export async function openPage(browser, origin, query = '') {
  const page = await browser.newPage();
  await page.setViewport({width: 500, height: 480});
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  const said = [];  // the console's lines
  page.on('console', (message) => said.push(message.text()));
  await page.goto(`${origin}/${query}`);
  // Shown and painted: the window takes the focus once its first frame is painted.
  await page.waitForFunction(() => typeof formsPage !== 'undefined' &&
      ((document.querySelector('.forms-window:not([hidden])') && formsPage.timing().painted > 0) ||
       document.querySelector('dialog[open]')));
  return {page, requests, errors, said};
}

export const selector = (name) => `[data-name="${name}"]`;

// What program code would read: the runtime's stored value, as its messages write it.
export function property(page, name, prop) {
  return page.evaluate((n, p) => formsPage.property(n, p), name, prop);
}

export async function waitFor(page, fn, ...args) {
  return page.waitForFunction(fn, {timeout: 15000, polling: 'raf'}, ...args);
}

// The control's own clickable part: the input of an option button or check box.
export async function click(page, name) {
  const target = await page.$(`${selector(name)} input`) || await page.$(selector(name));
  await target.click();
}

export function focused(page) {
  return page.evaluate(() => {
    const e = document.activeElement && document.activeElement.closest('[data-name]');
    return e ? e.dataset.name : null;
  });
}

// A PNG decoded to its pixels (8-bit RGB or RGBA, not interlaced, as Chromium and Cairo write them).
export function decodePng(buffer) {
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = {2: 3, 6: 4}[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error('unexpected PNG format');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      out[y * stride + x] = (line[x] + predictor) & 255;
    }
  }
  return {
    width, height,
    at(x, y) {
      const i = (Math.round(y) * width + Math.round(x)) * channels;
      return [out[i], out[i + 1], out[i + 2]];
    },
    rgba(x, y) {
      const i = (y * width + x) * channels;
      return [out[i], out[i + 1], out[i + 2], channels === 4 ? out[i + 3] : 255];
    },
  };
}

// The window's client area as pixels, with its origin at the area's top-left corner.
export async function clientPixels(page) {
  const client = await page.$('.forms-client');
  const box = await client.boundingBox();
  const png = decodePng(await page.screenshot({type: 'png'}));
  return {at: (x, y) => png.at(box.x + x, box.y + y)};
}

// The page's folder served and a browser started before a file's tests, both ended after them
// however they end (a server left listening would keep node running until the time-out and hide
// a launch's error). `open` opens the page in a new tab. `browser` as for launch().
export function servedPage(dir, {browser = 'chromium'} = {}) {
  const site = {
    server: null,
    browser: null,  // as launch() returns it
    open: (query) => openPage(site.browser.browser, site.server.origin, query),
  };
  before(async () => {
    site.server = await serve(dir);
    site.browser = await launch({browser});
  });
  after(async () => {
    site.server?.close();
    await site.browser?.close();
  });
  return site;
}
