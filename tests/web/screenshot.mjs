// Takes the page's window with all six toys shown, as docs/screenshot-web.png shows it:
//   node tests/web/screenshot.mjs build-web docs/screenshot-web.png
import {writeFileSync} from 'node:fs';
import {resolve} from 'node:path';

import {click, launch, openPage, serve, waitFor} from './harness.mjs';

const [dir = 'build-web', out = 'docs/screenshot-web.png'] = process.argv.slice(2);
const server = await serve(resolve(dir));
const chromium = await launch();
try {
  const {page} = await openPage(chromium.browser, server.origin);
  for (const toy of ['Ball', 'Bear', 'Doll', 'Top', 'Wagon', 'Trike']) {
    await click(page, `chk${toy}`);
    await waitFor(page, (n) => !document.querySelector(`[data-name="${n}"]`).hidden, `img${toy}`);
  }
  const window = await page.$('.forms-window');
  writeFileSync(out, await window.screenshot({type: 'png'}));
  console.log(`wrote ${out}`);
} finally {
  await chromium.close();
  server.close();
}
