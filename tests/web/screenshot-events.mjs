// Takes the page with its event log open beside the window, after Red, Start and Stop and the
// toy Ball, as docs/screenshot-web-events.png shows it:
//   node tests/web/screenshot-events.mjs build-web docs/screenshot-web-events.png
import {writeFileSync} from 'node:fs';
import {resolve} from 'node:path';

import {click, launch, openPage, serve, waitFor} from './harness.mjs';

const [dir = 'build-web', out = 'docs/screenshot-web-events.png'] = process.argv.slice(2);
const server = await serve(resolve(dir));
const chromium = await launch({scrollbars: true});
try {
  const {page} = await openPage(chromium.browser, server.origin);
  await page.setViewport({width: 1040, height: 460});
  await page.click('[data-forms-events]');
  await waitFor(page, () => document.querySelector('.forms-events-list'));
  const listed = (part, n) => waitFor(page, (p, k) => [...document.querySelectorAll('.forms-events-list > li')]
      .filter((i) => i.textContent.includes(p)).length >= k, part, n);
  await click(page, 'optRed');
  await click(page, 'cmdBall');
  // Two seconds of the ball, folded into a line a second.
  await listed('timBall_Timer \u00d7', 3);
  await click(page, 'cmdBall');
  await click(page, 'chkBall');
  await listed('imgBall.Visible = True', 1);
  await page.mouse.click(1030, 450);  // the focus off the controls, as a person leaves it
  writeFileSync(out, await page.screenshot({type: 'png'}));
  console.log(`wrote ${out}`);
} finally {
  await chromium.close();
  server.close();
}
