// What a screen reader is told about the page: the browser's own accessibility tree, read over
// the devtools protocol as assistive technology reads it, against the runtime's accessible tree
// (the one the desktop publishes over AT-SPI), control by control, and the order it reads in.
//   SAMPLE_PAGE_DIR=build-web SAMPLE_ACCESSIBLE_ORDER=build/tests/sample/sample_accessible_order \
//     node --test tests/web/accessible.test.mjs
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {resolve} from 'node:path';
import {describe, test} from 'node:test';

import {click, property, selector, servedPage, waitFor} from './harness.mjs';

const dir = resolve(process.env.SAMPLE_PAGE_DIR || 'build-web');
const orderTool = resolve(process.env.SAMPLE_ACCESSIBLE_ORDER ||
                          'build/tests/sample/sample_accessible_order');

const site = servedPage(dir);

// The browser's roles for the runtime's (role_name).
const roles = {'frame': 'region', 'panel': 'group', 'push button': 'button', 'check box': 'checkbox',
               'radio button': 'radio', 'scroll bar': 'slider', 'label': 'generic',
               'text': 'textbox', 'image': 'image', 'graphic': 'image'};

// The page's accessibility tree, its nodes in reading order, each with the control it stands for
// (the nearest element with a control's name) and whether it is that control's own node.
async function readTree(page) {
  const session = await page.createCDPSession();
  await session.send('DOM.getDocument', {depth: -1});
  const {nodes} = await session.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const out = [];
  const visit = async (node) => {
    if (!node.ignored && node.backendDOMNodeId) {
      const {object} = await session.send('DOM.resolveNode', {backendNodeId: node.backendDOMNodeId});
      const {result} = await session.send('Runtime.callFunctionOn', {
        objectId: object.objectId, returnByValue: true,
        functionDeclaration: `function () {
          const e = this.nodeType === 1 ? this : this.parentElement;
          const control = e && e.closest('[data-name]');
          if (!control) return null;
          const own = control.matches('.forms-radio, .forms-checkbox') ? control.querySelector('input')
                      : control.matches('.forms-frame') ? control.querySelector('fieldset') : control;
          return {control: control.dataset.name, own: own === e, id: e.id, text: e.textContent};
        }`,
      });
      const props = Object.fromEntries((node.properties || []).map((p) => [p.name, p.value]));
      if (result.value) {
        out.push({...result.value, role: node.role?.value, name: node.name?.value ?? '',
                  description: node.description?.value ?? '', value: node.value?.value, props});
      }
    }
    for (const child of node.childIds || []) await visit(byId.get(child));
  };
  await visit(nodes[0]);
  await session.detach();
  return out;
}

describe('the page to a screen reader', () => {
  test('each control\'s role, name, states and relations are the runtime tree\'s', async () => {
    const {page} = await open();
    // A picture shown is a node; one hidden is none, as on the desktop.
    await click(page, 'chkBear');
    await waitFor(page, () => !document.querySelector('[data-name="imgBear"]').hidden);
    await click(page, 'optGreen');
    await waitFor(page, () => formsPage.property('optGreen', 'Value') === 'True');
    const told = await page.evaluate(() => formsPage.told());
    const tree = await readTree(page);
    const own = new Map(tree.filter((n) => n.own).map((n) => [n.control, n]));
    const idOf = new Map(tree.map((n) => [n.id, n.control]));
    assert.equal(told.length, 1 + 27 - 1 - 5,
                 'the window and each of its controls but the timer and the five hidden pictures');
    assert.ok(!told.some((c) => c.name === 'imgBall'), 'a hidden picture is not in the runtime tree');
    assert.equal(own.get('imgBall'), undefined, 'nor in the page\'s');
    for (const c of told) {
      const node = own.get(c.name);
      if (!c.showing) {
        assert.equal(node, undefined, `${c.name} is hidden and has no node`);
        continue;
      }
      if (c.role === 'filler') {
        // No meaning of its own: its caption names what it holds, and is read as text.
        assert.equal(node, undefined, `${c.name} is no node of its own`);
        continue;
      }
      assert.ok(node, `${c.name} has a node`);
      assert.equal(node.role, roles[c.role], `${c.name}'s role`);
      // A label is read as its text, a name of its own on a plain element being no ARIA.
      if (c.role === 'label') assert.equal(node.text, c.label, `${c.name}'s text`);
      else assert.equal(node.name, c.label, `${c.name}'s name`);
      if (c.role === 'check box' || c.role === 'radio button') {
        assert.equal(node.props.checked?.value, String(c.checked), `${c.name} checked`);
      }
      assert.equal(node.props.disabled?.value ?? false, !c.enabled, `${c.name} disabled`);
      if (c.focusable) assert.equal(node.props.focusable?.value, true, `${c.name} focusable`);
      for (const r of c.relations.filter((r) => r.kind === 'controller for')) {
        const targets = (node.props.controls?.relatedNodes || []).map((n) => idOf.get(n.idref));
        assert.deepEqual(targets, [r.target], `${c.name} controls ${r.target}`);
      }
    }
    // What the desktop's readers hear of these, which the page once lacked.
    const told1 = Object.fromEntries(told.map((c) => [c.name, c]));
    assert.equal(own.get('hsbPick').name, 'Pick a Number');
    assert.equal(told1.hsbPick.label, 'Pick a Number');
    assert.equal(own.get('imgBear').role, 'image');
    assert.equal(own.get('shpBall').role, 'image');
    assert.ok(own.get('hsbPick').props.labelledby, 'the scroll bar is labelled by its frame');
    // Its frame's caption is said once, as the bar's name, and not also as a group's; the
    // caption is still there to read.
    const pick = tree.filter((n) => n.control === 'fraPick' || n.control === 'hsbPick');
    assert.deepEqual(pick.filter((n) => n.name === 'Pick a Number' && n.role !== 'StaticText')
        .map((n) => n.role), ['slider'], JSON.stringify(pick.map((n) => [n.role, n.name])));
    assert.ok(pick.some((n) => n.role === 'StaticText' && n.name === 'Pick a Number'),
              'the caption is read as text');
    await page.close();
  });

  test('a change of name or state reaches the page\'s tree', async () => {
    const {page} = await open();
    await click(page, 'cmdBall');
    await waitFor(page, () => document.querySelector('[data-name="cmdBall"]').textContent === 'Stop');
    await click(page, 'cmdBall');
    await (await page.$(`${selector('hsbPick')} .forms-arrow-right`)).click();
    await waitFor(page, () => formsPage.property('hsbPick', 'Value') === '1');
    const tree = await readTree(page);
    const own = new Map(tree.filter((n) => n.own).map((n) => [n.control, n]));
    const told = Object.fromEntries((await page.evaluate(() => formsPage.told())).map((c) => [c.name, c]));
    assert.equal(own.get('cmdBall').name, 'Start');
    assert.equal(told.lblPick.label, ' 1');
    assert.equal(own.get('lblPick').text, ' 1');
    await page.close();
  });

  test('the page reads in the runtime\'s order, with every picture shown and hidden', async () => {
    const {page} = await open();
    const read = async () => [...new Set((await readTree(page)).filter((n) => n.own).map((n) => n.control))];
    // Shown in another order than they are read, and hidden again, each comes to its place.
    const toys = ['chkTrike', 'chkBall', 'chkTop', 'chkBear', 'chkDoll', 'chkWagon'];
    for (const shown of [false, true, false]) {
      const wanted = runtimeOrder(shown);
      assert.equal(wanted.filter((c) => c.startsWith('img')).length, shown ? 6 : 0);
      assert.deepEqual(await read(), wanted, `the pictures ${shown ? 'shown' : 'hidden'}`);
      for (const toy of toys) await click(page, toy);
      await waitFor(page, (showing) => [...document.querySelectorAll('.forms-image')]
          .every((e) => e.hidden !== showing), !shown);
    }
    // Each control is still where the definition puts it (the pixel tests of page.test.mjs see
    // the same window), and the option group's positions follow the reading order.
    const radios = await page.$$eval('.forms-radio input', (all) => all.map((e) =>
      e.closest('[data-name]').dataset.name));
    assert.deepEqual(radios, ['optBlue', 'optGreen', 'optRed', 'optBlack']);
    await page.close();
  });

  test('the scroll bar is a slider that says its range, its number and its way, and takes the keys', async () => {
    const {page} = await open();
    await page.focus(selector('hsbPick'));
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('PageDown');
    await waitFor(page, () => formsPage.property('hsbPick', 'Value') === '11');
    const own = new Map((await readTree(page)).filter((n) => n.own).map((n) => [n.control, n]));
    const bar = own.get('hsbPick');
    assert.equal(bar.role, 'slider');
    assert.equal(bar.name, 'Pick a Number');
    assert.equal(bar.value, 11);
    // The devtools protocol leaves aria-valuetext out (its valuetext is always empty); readers
    // get it through the platform's interface, from the attribute.
    assert.equal(await page.$eval(selector('hsbPick'), (e) => e.getAttribute('aria-valuetext')), '11',
                 'the number itself, not a percentage');
    assert.equal(bar.props.valuemin?.value, 0);
    assert.equal(bar.props.valuemax?.value, 100);
    assert.equal(bar.props.orientation?.value, 'horizontal');
    assert.equal(bar.props.focused?.value, true);
    await page.close();
  });

  test('the close box is named once: its tooltip is its name, not also its description', async () => {
    const {page} = await open();
    const session = await page.createCDPSession();
    const {root} = await session.send('DOM.getDocument', {depth: -1});
    const {nodeId} = await session.send('DOM.querySelector', {nodeId: root.nodeId, selector: '.forms-close'});
    const {nodes} = await session.send('Accessibility.getPartialAXTree', {nodeId, fetchRelatives: false});
    await session.detach();
    assert.equal(nodes[0].role.value, 'button');
    assert.equal(nodes[0].name.value, 'Close');
    assert.equal(nodes[0].description?.value ?? '', '');
    assert.equal(await page.$eval('.forms-close', (e) => e.title), 'Close', 'the mouse still sees a tooltip');
    await page.close();
  });

  test('an error report is an alert dialog named by the report', async () => {
    const {page} = await open('test-page/?fault=lblPick.Caption.write');
    await (await page.$(`${selector('hsbPick')} .forms-arrow-right`)).click();
    await waitFor(page, () => document.querySelector('dialog[open]'));
    const session = await page.createCDPSession();
    const {root} = await session.send('DOM.getDocument', {depth: -1});
    const {nodeId} = await session.send('DOM.querySelector', {nodeId: root.nodeId, selector: 'dialog'});
    const {nodes} = await session.send('Accessibility.getPartialAXTree', {nodeId, fetchRelatives: false});
    await session.detach();
    const report = await page.$eval('dialog p', (e) => e.textContent);
    assert.match(report, /hsbPick_Change/);
    assert.equal(nodes[0].role.value, 'alertdialog');
    assert.ok(nodes[0].name.value.includes(report), `"${nodes[0].name.value}" says the report`);
    await page.close();
  });

  test('what the program announces is said in one polite live region inside the window, in order', async () => {
    const {page} = await open();
    const said = () => page.$$eval('.forms-window .forms-announcements p', (all) => all.map((p) => p.textContent));
    await click(page, 'optRed');
    await click(page, 'chkBear');
    await click(page, 'cmdBall');
    await waitFor(page, () => formsPage.beeps() >= 1);  // the ball has bounced
    await click(page, 'cmdBall');
    await waitFor(page, () => formsPage.runningTimers() === 0);
    const bounces = await page.evaluate(() => formsPage.beeps());
    await click(page, 'cmdBeep');
    await waitFor(page, () => formsPage.beeps() === 5 || [...document.querySelectorAll(
        '.forms-announcements p')].some((p) => p.textContent === 'Beep'));
    const lines = await said();
    assert.equal(lines[0], 'Window colour: Red');
    assert.equal(lines[1], 'Bear picture shown');
    const bounceLines = lines.filter((l) => /^Bounce at the /.test(l));
    assert.equal(bounceLines.length, bounces, `one line a bounce, none a tick: ${lines}`);
    assert.ok(lines.indexOf(bounceLines[0]) > 1, `the bounce after the picture: ${lines}`);
    assert.equal(lines.at(-1), 'Beep');
    // The ball's start and stop are said too, and nothing else.
    assert.equal(lines.length, 2 + 2 + bounces + 1, `${lines}`);
    const regions = await page.$$eval('[aria-live]', (all) => all.map((e) => [
      e.getAttribute('aria-live'), e.closest('.forms-window') !== null]));
    assert.deepEqual(regions, [['polite', true]]);
    const session = await page.createCDPSession();
    const {root} = await session.send('DOM.getDocument', {depth: -1});
    const {nodeId} = await session.send('DOM.querySelector', {nodeId: root.nodeId, selector: '.forms-announcements p'});
    const {nodes} = await session.send('Accessibility.getPartialAXTree', {nodeId, fetchRelatives: true});
    await session.detach();
    const live = nodes.flatMap((n) => n.properties || []).filter((p) => p.name === 'live');
    assert.ok(live.length > 0 && live.every((p) => p.value.value === 'polite'), JSON.stringify(live));
    assert.equal(await property(page, 'optRed', 'Value'), 'True');
    await page.close();
  });
});

// The runtime's tree as sample_accessible_order prints it from the desktop build: its controls,
// depth first, in the order the runtime reads them.
function runtimeOrder(toys) {
  const printed = execFileSync(orderTool, toys ? ['--toys'] : [], {encoding: 'utf8'});
  // A filler is no node of the page's: what it holds is read in its place.
  return printed.trim().split('\n').map((line) => line.split('\t'))
      .filter((fields) => fields[1] !== 'filler').map((fields) => fields[3]);
}

const open = site.open;
