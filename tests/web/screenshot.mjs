// Takes the page's window with all six toys shown, as docs/screenshot-web.png shows it, with
// its scroll bars, and the whole page on a phone's screen beside it (docs/screenshot-phone.png):
//   node tests/web/screenshot.mjs build-web docs/screenshot-web.png docs/screenshot-phone.png
import {writeFileSync} from 'node:fs';
import {resolve} from 'node:path';

import {click, launch, openPage, serve, waitFor} from './harness.mjs';

const [dir = 'build-web', out = 'docs/screenshot-web.png', phone = 'docs/screenshot-phone.png'] =
    process.argv.slice(2);
const toys = ['Ball', 'Bear', 'Doll', 'Top', 'Wagon', 'Trike'];
const server = await serve(resolve(dir));
const chromium = await launch({scrollbars: true});
try {
  const showToys = async (page) => {
    for (const toy of toys) {
      await click(page, `chk${toy}`);
      await waitFor(page, (n) => !document.querySelector(`[data-name="${n}"]`).hidden, `img${toy}`);
    }
  };
  const {page} = await openPage(chromium.browser, server.origin);
  await showToys(page);
  const window = await page.$('.forms-window');
  writeFileSync(out, await window.screenshot({type: 'png'}));
  console.log(`wrote ${out}`);

  // A phone's screen is set before the page opens: a change to a touch screen reloads it.
  const small = await chromium.browser.newPage();
  await small.setViewport({width: 360, height: 640, isMobile: true, hasTouch: true});
  await small.goto(server.origin + '/');
  await waitFor(small, () => typeof formsPage !== 'undefined' &&
                             document.querySelector('.forms-window:not([hidden])'));
  await showToys(small);
  writeFileSync(phone, await small.screenshot({type: 'png'}));
  console.log(`wrote ${phone}`);
} finally {
  await chromium.close();
  server.close();
}
