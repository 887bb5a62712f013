// What the user types, pastes and presses on the page reaches the runtime as it was meant, in
// Debian's Chromium and in Firefox ESR: halves of surrogate pairs, pastes past the text box's
// capacity, and Space on a button.
//   SAMPLE_PAGE_DIR=build-web node --test tests/web/text.test.mjs
import assert from 'node:assert/strict';
import {existsSync} from 'node:fs';
import {resolve} from 'node:path';
import {describe, test} from 'node:test';

import {click, focused, property, selector, servedPage, waitFor} from './harness.mjs';

const dir = resolve(process.env.SAMPLE_PAGE_DIR || 'build-web');
for (const file of ['index.html', 'Sample.js', 'Sample.wasm']) {
  if (!existsSync(resolve(dir, file))) throw new Error(`${dir}/${file} is missing: make web first`);
}

const capacity = 64 * 1024;  // bytes of UTF-8 the box holds
const box = selector('txtBox');
const beeps = (page) => page.evaluate(() => formsPage.beeps());
const shown = (page) => page.$eval(box, (e) => ({value: e.value, selection: [e.selectionStart, e.selectionEnd]}));

// The clipboard holds `text` (the page's own call, as a copy in another tab would leave it).
async function copy(site, page, text) {
  if (site.kind === 'chromium') {
    await site.browser.browser.defaultBrowserContext().overridePermissions(
        new URL(page.url()).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  }
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
}

async function paste(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('v');
  await page.keyboard.up('Control');
}

// The box holding `text` with `selection` selected, as typed.
async function boxWith(page, text, selection) {
  await click(page, 'txtBox');
  await page.keyboard.type(text);
  await page.$eval(box, (e, s) => e.setSelectionRange(...s), selection);
}

for (const kind of ['chromium', 'firefox']) {
  describe(`text on the page, in ${kind}`, () => {
    const site = servedPage(dir, {browser: kind});
    site.kind = kind;

    test('a lone half of a surrogate pair reaches the runtime as U+FFFD and the box keeps it', async () => {
      const {page} = await site.open();
      const cases = [
        ['a\uD83D', 'a\uFFFD'],
        ['\uDE00b', '\uFFFDb'],
        ['x\uD83D\uD83Dy', 'x\uFFFD\uFFFDy'],
        ['a\uD83D\uDE00', 'a\u{1F600}'],
      ];
      for (const [value, runtime] of cases) {
        await page.$eval(box, (e, v) => {
          e.value = v;
          e.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertText'}));
        }, value);
        assert.equal(await property(page, 'txtBox', 'Text'), `"${runtime}"`, JSON.stringify(value));
        assert.equal((await shown(page)).value, value, `the box is not written over: ${JSON.stringify(value)}`);
      }
      await page.close();
    });

    test('a character beyond the first 65,536 typed on the keyboard arrives whole', async () => {
      const {page} = await site.open();
      await click(page, 'txtBox');
      await page.keyboard.type('a\u{1F600}b\u{10348}');
      assert.equal((await shown(page)).value, 'a\u{1F600}b\u{10348}');
      assert.equal(await property(page, 'txtBox', 'Text'), '"a\u{1F600}b\u{10348}"');
      await page.close();
    });

    test('what an input method composes reaches the runtime once, when it is committed', async (t) => {
      if (kind !== 'chromium') return t.skip('only Chromium\'s protocol composes as an input method does');
      const {page} = await site.open();
      await boxWith(page, 'a', [1, 1]);
      const session = await page.createCDPSession();
      for (const step of ['n', 'ni', 'nih']) {
        await session.send('Input.imeSetComposition', {text: step, selectionStart: step.length,
                                                        selectionEnd: step.length});
        assert.equal((await shown(page)).value, 'a' + step);
        assert.equal(await property(page, 'txtBox', 'Text'), '"a"', `while composing ${step}`);
      }
      await session.send('Input.insertText', {text: '日本\u{1F600}'});
      await session.detach();
      await waitFor(page, () => formsPage.property('txtBox', 'Text') !== '"a"');
      assert.equal((await shown(page)).value, 'a日本\u{1F600}');
      assert.equal(await property(page, 'txtBox', 'Text'), '"a日本\u{1F600}"');
      await page.close();
    });

    test('a paste of 10 MiB is refused before it goes in: the box, its selection and the module\'s memory stay', async () => {
      const {page} = await site.open();
      await boxWith(page, 'kept text', [2, 6]);
      await copy(site, page, 'y'.repeat(10 * 1024 * 1024));
      const heap = await page.evaluate(() => formsPage.heapBytes());
      await paste(page);
      await waitFor(page, () => formsPage.beeps() === 1);
      assert.deepEqual(await shown(page), {value: 'kept text', selection: [2, 6]});
      assert.equal(await property(page, 'txtBox', 'Text'), '"kept text"');
      assert.equal(await page.evaluate(() => formsPage.heapBytes()), heap, 'the paste never reached the module');
      await page.close();
    });

    test('a paste goes in whole in place of the selection up to the last byte the box holds', async () => {
      // 'kept text' with 'pt t' selected keeps 5 bytes.
      const cases = [
        {pasted: 'é'.repeat((capacity - 6) / 2) + 'x', fits: true},
        {pasted: 'é'.repeat((capacity - 6) / 2) + 'xy', fits: false},
        {pasted: '\u{1F600}'.repeat((capacity - 8) / 4) + 'abc', fits: true},
        {pasted: '\u{1F600}'.repeat((capacity - 4) / 4), fits: false},
      ];
      for (const {pasted, fits} of cases) {
        const {page} = await site.open();
        await boxWith(page, 'kept text', [2, 6]);
        await copy(site, page, pasted);
        await paste(page);
        const what = `${pasted.length} units, ${fits ? 'fits' : 'one byte too many'}`;
        if (fits) {
          const value = 'ke' + pasted + 'ext';
          await waitFor(page, (n) => document.querySelector('[data-name="txtBox"]').value.length === n,
                        value.length);
          assert.equal((await shown(page)).value, value, what);
          assert.equal(await property(page, 'txtBox', 'Text'), `"${value}"`, what);
          assert.equal(await beeps(page), 0, what);
        } else {
          await waitFor(page, () => formsPage.beeps() === 1);
          assert.deepEqual(await shown(page), {value: 'kept text', selection: [2, 6]}, what);
        }
        await page.close();
      }
    });

    test('a key that would take the full box past its capacity is refused, one that replaces a character is not', async () => {
      const {page} = await site.open();
      await boxWith(page, 'ab', [1, 1]);
      await copy(site, page, 'x'.repeat(capacity - 2));
      await paste(page);
      await waitFor(page, (n) => document.querySelector('[data-name="txtBox"]').value.length === n, capacity);
      await page.keyboard.type('z');
      await waitFor(page, () => formsPage.beeps() === 1);
      assert.deepEqual((await shown(page)).selection, [capacity - 1, capacity - 1]);
      await page.keyboard.press('Enter');
      await waitFor(page, () => formsPage.beeps() === 2);
      await page.$eval(box, (e) => e.setSelectionRange(0, 1));
      await page.keyboard.type('z');
      const value = 'z' + 'x'.repeat(capacity - 2) + 'b';
      assert.equal((await shown(page)).value, value);
      assert.equal(await property(page, 'txtBox', 'Text'), `"${value}"`);
      assert.equal(await beeps(page), 2);
      await page.close();
    });

    test('Space presses a button when released, a press the focus leaves does nothing, a held Enter presses once', async () => {
      const {page} = await site.open();
      await click(page, 'txtBox');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.equal(await focused(page), 'cmdBeep');
      await page.keyboard.down(' ');
      assert.equal(await beeps(page), 0, 'nothing while Space is held');
      assert.ok(await page.$eval(selector('cmdBeep'), (e) => e.classList.contains('forms-pressed')));
      await page.keyboard.up(' ');
      await waitFor(page, () => formsPage.beeps() === 1);
      assert.ok(!await page.$eval(selector('cmdBeep'), (e) => e.classList.contains('forms-pressed')));

      await page.keyboard.down(' ');
      await page.keyboard.press('Tab');
      await page.keyboard.up(' ');
      assert.equal(await focused(page), 'txtBox');
      assert.ok(!await page.$eval(selector('cmdBeep'), (e) => e.classList.contains('forms-pressed')));
      // Enter still presses at once; the one beep it adds shows the cancelled press added none.
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      await page.keyboard.press('Enter');
      await waitFor(page, () => formsPage.beeps() === 2);
      assert.equal(await beeps(page), 2);
      assert.equal((await shown(page)).value, '', 'the Space released in the box typed nothing');

      // A held Enter presses once: its repeats press nothing.
      for (let i = 0; i < 3; ++i) await page.keyboard.down('Enter');
      await page.keyboard.up('Enter');
      // Space held while the keyboard leaves the window is let go unpressed, even when the
      // button has the keyboard back by the release.
      await page.keyboard.down(' ');
      assert.ok(await page.$eval(selector('cmdBeep'), (e) => e.classList.contains('forms-pressed')));
      await page.$eval(selector('cmdBeep'), (e) => e.blur());
      assert.ok(!await page.$eval(selector('cmdBeep'), (e) => e.classList.contains('forms-pressed')));
      await page.$eval(selector('cmdBeep'), (e) => e.focus());
      await page.keyboard.up(' ');
      await page.keyboard.press('Enter');
      await waitFor(page, () => formsPage.beeps() >= 4);
      assert.equal(await beeps(page), 4, 'one beep for the held Enter, none for the Space let go');
      await page.close();
    });
  });
}
