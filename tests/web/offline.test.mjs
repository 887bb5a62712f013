// The page away from a server: opened from disk, installed as an app and opened again with no
// network, and what it shows before its module has loaded.
//   SAMPLE_PAGE_DIR=build-web node --test tests/web/offline.test.mjs
import assert from 'node:assert/strict';
import {cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {after, before, describe, test} from 'node:test';

import {clientPixels, decodePng, launch, property, selector, serve, waitFor} from './harness.mjs';

const dir = resolve(process.env.SAMPLE_PAGE_DIR || 'build-web');
for (const file of ['index.html', 'Sample.html', 'manifest.webmanifest', 'sw.js', 'Sample.svg']) {
  if (!existsSync(resolve(dir, file))) throw new Error(`${dir}/${file} is missing: make web first`);
}

let chromium;
before(async () => { chromium = await launch(); });
after(async () => { await chromium?.close(); });

const shown = (page) => waitFor(page, () => typeof formsPage !== 'undefined' &&
                                            document.querySelector('.forms-window:not([hidden])'));

describe('the page away from a server', () => {
  test('a double-click on index.html opens the program from disk', async () => {
    const page = await chromium.browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
    await page.goto(pathToFileURL(resolve(dir, 'index.html')).href);
    await shown(page);
    assert.match(page.url(), /\/Sample\.html$/);
    assert.equal(await page.$eval('.forms-caption', (e) => e.textContent), 'Lumora - Sample');
    // It runs: a colour repaints the surface, the ball is drawn.
    await page.click(`${selector('optRed')} input`);
    await waitFor(page, () => formsPage.property('optRed', 'Value') === 'True');
    const pixels = await clientPixels(page);
    assert.deepEqual(pixels.at(100, 20), [255, 0, 0]);
    const drawn = await page.$eval(selector('shpBall'), (c) =>
      c.getContext('2d').getImageData(c.width / 2, c.height / 2, 1, 1).data[3]);
    assert.equal(drawn, 255);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the window\'s frame and caption show while the module loads, where the window comes', async () => {
    const server = await serve(dir);
    const page = await chromium.browser.newPage();
    await page.setViewport({width: 500, height: 480});
    try {
      // The module is held back until the first frame has been looked at.
      let release;
      const held = new Promise((r) => { release = r; });
      await page.setRequestInterception(true);
      page.on('request', async (request) => {
        if (request.url().endsWith('/Sample.js')) await held;
        await request.continue();
      });
      // The loader's script stops the parser, so the page is looked at as soon as it has come.
      const going = page.goto(`${server.origin}/`);
      const frame = await page.waitForSelector('[data-forms-placeholder]');
      const box = await frame.boundingBox();
      const png = decodePng(await page.screenshot({type: 'png'}));
      const title = png.at(box.x + 20, box.y + 10);
      assert.deepEqual(title, [0x3a, 0x6e, 0xa5], 'the caption bar');
      assert.deepEqual(png.at(box.x + box.width / 2, box.y + box.height / 2), [192, 192, 192]);
      assert.equal(await page.$eval('[data-forms-placeholder] .forms-caption', (e) => e.textContent),
                   'Lumora - Sample');
      release();
      await going;
      await shown(page);
      assert.equal(await page.$('[data-forms-placeholder]'), null, 'the first frame has gone');
      const window = await (await page.$('.forms-window')).boundingBox();
      assert.ok(Math.abs(window.x - box.x) < 1 && Math.abs(window.width - box.width) < 1 &&
                Math.abs(window.height - box.height) < 1,
                `the window ${JSON.stringify(window)} where its frame was ${JSON.stringify(box)}`);
    } finally {
      await page.close();
      server.close();
    }
  });

  test('installable, and opened again with no network it runs from its kept copy', async () => {
    const server = await serve(dir);
    const page = await chromium.browser.newPage();
    try {
      await page.goto(`${server.origin}/`);
      await shown(page);
      const session = await page.createCDPSession();
      const {errors} = await session.send('Page.getAppManifest');
      assert.deepEqual(errors, []);
      const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      await session.detach();
      // The worker has kept the files once it controls the page.
      await page.evaluate(() => navigator.serviceWorker.ready);
      await waitFor(page, () => navigator.serviceWorker.controller !== null);
      server.close();  // no network: nothing answers at that address any more
      await page.reload();
      await shown(page);
      assert.equal(await property(page, 'optBlue', 'Value'), 'True');
      assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
    } finally {
      await page.close();
      server.close();
    }
  });

  test('the worker keeps each file once whatever its query, in its build\'s cache, and a new build drops the old one', async () => {
    const copy = mkdtempSync(join(tmpdir(), 'sample-page-'));
    for (const file of ['index.html', 'Sample.js', 'Sample.wasm', 'manifest.webmanifest', 'sw.js', 'Sample.svg']) {
      cpSync(resolve(dir, file), join(copy, file));
    }
    const worker = readFileSync(join(copy, 'sw.js'), 'utf8');
    const stamp = worker.match(/const kept = prefix \+ '([0-9a-f]{16})';/);
    assert.ok(stamp, 'the build wrote its digest into the worker');
    const server = await serve(copy);
    const page = await chromium.browser.newPage();
    const kept = () => page.evaluate(async () => {
      const all = {};
      for (const name of await caches.keys()) {
        all[name] = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname + new URL(r.url).search).sort();
      }
      return all;
    });
    try {
      await page.goto(`${server.origin}/?a=1`);
      await shown(page);
      await waitFor(page, () => navigator.serviceWorker.controller !== null);
      await page.goto(`${server.origin}/?a=2`);
      await shown(page);
      await page.evaluate(() => Promise.all([fetch('Sample.svg?b=1'), fetch('Sample.svg?b=2')]));
      const files = ['/', '/Sample.js', '/Sample.svg', '/Sample.wasm', '/index.html', '/manifest.webmanifest'];
      const name = `sample-page-${stamp[1]}`;
      await waitFor(page, async (n, f) => {
        const names = await caches.keys();
        if (names.length !== 1 || names[0] !== n) return false;
        const urls = (await (await caches.open(n)).keys()).map((r) => new URL(r.url));
        return urls.length === f.length && urls.every((u) => u.search === '');
      }, name, files);
      assert.deepEqual(await kept(), {[name]: files});

      // A new build: other files, so another digest in its worker.
      writeFileSync(join(copy, 'sw.js'), worker.replace(stamp[1], '0123456789abcdef'));
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      await waitFor(page, async () => {
        const names = await caches.keys();
        return names.length === 1 && names[0] === 'sample-page-0123456789abcdef';
      });
    } finally {
      await page.close();
      server.close();
      rmSync(copy, {recursive: true, force: true});
    }
  });
});
