// A day's work in the workbench, in one browser session: typing at a person's speed on a busy
// machine, names as scripts know them, the file and its saves in view, drags, links and the desk.
// Controls are found by role and name, as a screen reader finds them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  annotationsOf, ended, launchBrowser, openWorkbench, python, scratch, writeSample,
} from './support.mjs';

let workbench;
let browser;
let page;
let folder;

async function waitUntil(condition, what, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// Asked through the page's own api.js, which sends the tab's secret.
const serverState = () => page.evaluate(() => import('/api.js').then((api) => api.getJson('/api/state')));

// The text of control `id` of the window titled `title`, as the window system holds it.
async function serverText(title, id) {
  const state = await serverState();
  const window = state.windows.find((w) => w.title.startsWith(title));
  return window?.children.find((c) => c.id === id)?.text;
}

async function chooseMenu(title) {
  await page.getByRole('menuitem', { name: 'Quillmark', exact: true }).click();
  await page.getByRole('menuitem', { name: title, exact: true }).click();
}

async function closeWindow(dialog) {
  // The window's own Close button, not its caption's close box.
  await dialog.getByRole('button', { name: 'Close', exact: true }).last().click();
  await dialog.waitFor({ state: 'hidden' });
}

// Keeps one core busy while `body` runs, as another program on the machine would.
async function underLoad(body) {
  const busy = spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' });
  try {
    return await body();
  } finally {
    busy.kill('SIGKILL');
    await ended(busy);
  }
}

// Three pages; on page 1 a link to page 3 at (100, 600)-(250, 630), shown at x 100..250,
// y 162..192.
function writeLinks(path) {
  execFileSync(python, ['-c', `
import sys, pikepdf
pdf = pikepdf.new()
for n in range(3):
    pdf.add_blank_page(page_size=(612, 792))
link = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Link,
    Rect=[100, 600, 250, 630], Border=[0, 0, 1],
    Dest=[pdf.pages[2].obj, pikepdf.Name.Fit]))
pdf.pages[0].obj.Annots = pdf.make_indirect(pikepdf.Array([link]))
pdf.save(sys.argv[1])
`, path]);
  return path;
}

before(async () => {
  folder = scratch('day');
  workbench = await openWorkbench([writeSample(folder), writeLinks(join(folder, 'links.pdf'))]);
  browser = await launchBrowser();
  page = await browser.context.newPage();
  // Counts the canvases painted, to see what a key press repaints.
  await page.addInitScript(() => {
    window.paintedCanvases = 0;
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function counted(...args) {
      window.paintedCanvases += 1;
      return getContext.apply(this, args);
    };
  });
  await page.goto(workbench.url);
  await page.locator('#pageView[data-image-version]').waitFor();
});

after(async () => {
  await browser?.close();
  workbench?.child.kill('SIGTERM');
  if (workbench) await ended(workbench.child);
});

test('text typed at 20 ms a key on a busy machine reaches every kind of field whole', async () => {
  const fields = [
    // [menu item, window, field, typed, kept by the window system, control id]
    ['Review Note', 'Quillmark Review Note', 'Note text',
      'Agreed to the bank letter, see W/P 12\nTraced to GL', 
      'Agreed to the bank letter, see W/P 12\r\nTraced to GL', 1240],
    ['Cross-Reference', 'Quillmark Cross-Reference', 'This workpaper', 'A-1 Bank recon', 'A-1 Bank recon', 1210],
    ['Cross-Reference', 'Quillmark Cross-Reference', 'Dest. page (optional)', '12', '12', 1212],
    ['Sign-off', 'Quillmark Sign-off', 'Initials', 'jqd', 'JQD', 1220],
    ['Tickmark Palette', 'Quillmark Tickmarks', 'Custom code', 'fx', 'FX', 1230],
  ];
  await underLoad(async () => {
    for (const [menu, title, name, typed, kept, id] of fields) {
      const dialog = page.getByRole('dialog', { name: title });
      if (!(await dialog.isVisible())) await chooseMenu(menu);
      const field = dialog.getByRole('textbox', { name, exact: true });
      await field.click();
      await field.press('Control+A');
      await field.press('Delete');
      await page.keyboard.type(typed, { delay: 20 });
      await waitUntil(async () => (await serverText(title, id)) === kept,
        `${name}: "${kept}" in the window system (has "${await serverText(title, id)}")`);
      // Every answer has come back by now; the field shows what the window system keeps.
      await waitUntil(async () => (await field.inputValue()) === kept.replace(/\r\n/g, '\n'),
        `${name} showing "${kept}"`);
    }
  });
  for (const title of ['Quillmark Tickmarks', 'Quillmark Sign-off', 'Quillmark Cross-Reference',
    'Quillmark Review Note']) {
    await closeWindow(page.getByRole('dialog', { name: title }));
  }
});

test('a calculator key applies its state once and repaints only what changed', async (t) => {
  await page.getByRole('toolbar', { name: 'Quillmark toolbar' })
    .getByRole('button', { name: 'Quillmark Calculator' }).click();
  const calculator = page.getByRole('dialog', { name: /^Quillmark Calculator/ });
  await calculator.waitFor();
  const display = calculator.getByRole('textbox').first();
  await calculator.focus();
  // Each state shown is counted by its version as the page applies it.
  await page.evaluate(() => {
    window.applied = [];
    new MutationObserver(() => window.applied.push(document.getElementById('desk').dataset.version))
      .observe(document.getElementById('desk'), { attributes: true, attributeFilter: ['data-version'] });
  });
  const before = await page.evaluate(() => window.paintedCanvases);
  for (const key of ['7', '+', '8', '=']) await page.keyboard.press(key);
  await waitUntil(async () => (await display.inputValue()) === '15', 'the sum 15');
  await page.waitForFunction(() => window.applied.length >= 4);
  const applied = await page.evaluate(() => window.applied);
  assert.equal(new Set(applied).size, applied.length, `each state applied once: ${applied}`);
  const painted = (await page.evaluate(() => window.paintedCanvases)) - before;
  // 39 keys, 4 presses: without repainting only what changed, this would be over 150.
  t.diagnostic(`${applied.length} states applied, ${painted} canvases painted for four keys`);
  assert.ok(painted <= 8, `${painted} canvases repainted for four key presses`);
  await closeWindow(calculator);
});

test('every control carries the name scripts know it by', async () => {
  // README's table is written from print-controls; each name in it is found in the browser.
  const readme = readFileSync(join(import.meta.dirname, '../../README.md'), 'utf8');
  const rows = [...readme.matchAll(/^\| (.+?) \| `menu "(.+?)"` \| (.+) \|$/gm)];
  assert.ok(rows.length >= 9, 'the controls table');
  for (const [, title, menu, controls] of rows) {
    await chooseMenu(menu);
    const dialog = page.getByRole('dialog', { name: title.replace(/\s+\(.*$/, '').trim() }).first();
    await dialog.waitFor();
    for (const [, quoted] of controls.matchAll(/"((?:[^"\\]|\\.)*)" \d+/g)) {
      const name = quoted.replace(/\\(.)/g, '$1');
      const found = ['button', 'checkbox', 'radio', 'textbox', 'listbox']
        .map((role) => dialog.getByRole(role, { name, exact: true }))
        .reduce((a, b) => a.or(b));
      assert.ok(await found.count() >= 1, `"${name}" in ${title}`);
    }
    const close = dialog.getByRole('button', { name: /^(Close|OK)$/ }).last();
    await close.click();
    await dialog.waitFor({ state: 'hidden' });
  }
  for (const name of ['Display', 'Tape']) {
    assert.match(readme, new RegExp(`"${name}" 100[12]`), `README lists the calculator's ${name}`);
  }
});

test('a check box shows its change at once and Escape closes a menu', async () => {
  await chooseMenu('Scientific Calculator');
  const calculator = page.getByRole('dialog', { name: /^Quillmark Calculator/ });
  const clickNumbers = calculator.getByRole('checkbox', { name: 'Click numbers' });
  const wasChecked = await clickNumbers.isChecked();
  // The server answers slowly: the box changes before the answer.
  let release;
  const held = new Promise((resolve) => (release = resolve));
  const holding = async (route) => {
    await held;
    await route.continue();
  };
  await page.route('**/api/gesture', holding);
  await clickNumbers.click();
  assert.equal(await clickNumbers.isChecked(), !wasChecked, 'changed before the answer');
  release();
  await waitUntil(async () => (await serverState()).windows.some((w) =>
    w.children.some((c) => c.id === 1054 && c.checked === !wasChecked)), 'the window system agrees');
  await page.unroute('**/api/gesture', holding);
  assert.equal(await clickNumbers.isChecked(), !wasChecked);
  await clickNumbers.click();
  await waitUntil(async () => (await clickNumbers.isChecked()) === wasChecked, 'unchecked again');
  await closeWindow(calculator);

  const opener = page.getByRole('menuitem', { name: 'Quillmark', exact: true });
  await opener.click();
  const menu = page.getByRole('menu', { name: 'Quillmark' });
  await menu.waitFor();
  await page.keyboard.press('Escape');
  await menu.waitFor({ state: 'hidden' });
  assert.equal(await opener.evaluate((e) => e === document.activeElement), true);
});

test('the file is named, marks show as unsaved, each save is told, and closing asks', async () => {
  const fileName = page.locator('#fileName');
  const status = page.getByRole('status', { name: 'Status' });
  await waitUntil(async () => (await page.title()).startsWith('sample-workpaper.pdf'), 'the title');
  assert.equal(await fileName.textContent(), 'sample-workpaper.pdf');

  await chooseMenu('Tickmark Palette');
  const palette = page.getByRole('dialog', { name: 'Quillmark Tickmarks' });
  await palette.getByRole('button', { name: 'TB', exact: true }).click();
  await page.locator('#pageView').click({ position: { x: 556, y: 112 } });
  await waitUntil(async () => (await page.title()).startsWith('• sample-workpaper.pdf'),
    'the unsaved mark in the title');
  assert.equal(await fileName.getAttribute('aria-label'), 'sample-workpaper.pdf, unsaved changes');

  // Closing the tab asks; staying keeps everything.
  const asked = new Promise((resolve) => page.once('dialog', (dialog) => {
    resolve(dialog.type());
    dialog.dismiss();
  }));
  await page.close({ runBeforeUnload: true });
  assert.equal(await asked, 'beforeunload');
  assert.equal(page.isClosed(), false);

  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await waitUntil(async () => (await status.textContent()) === 'Saved sample-workpaper.pdf', 'Saved');
  await waitUntil(async () => (await page.title()).startsWith('sample-workpaper.pdf'), 'saved title');

  await page.getByRole('button', { name: 'Save As…' }).click();
  const saveAs = page.getByRole('dialog', { name: 'Save As' });
  const field = saveAs.getByRole('textbox', { name: 'File name' });
  const offered = await field.inputValue();
  assert.equal(offered, 'sample-workpaper-marked.pdf');
  assert.ok(await field.evaluate((e) => e.scrollWidth <= e.clientWidth), 'the whole name shows');
  await field.fill('ledger copy');
  await saveAs.getByRole('button', { name: 'Save' }).click();
  await waitUntil(async () => (await status.textContent()) === 'Saved ledger copy.pdf', 'Saved copy');
  assert.ok(existsSync(join(folder, 'ledger copy.pdf')));
  assert.equal(await fileName.textContent(), 'ledger copy.pdf');
  await closeWindow(palette);
});

test('a region shows while dragged and a moved mark stays on the page', async () => {
  await chooseMenu('Redact...');
  const redact = page.getByRole('dialog', { name: 'Quillmark Redact' });
  await redact.getByRole('button', { name: 'Arm tool', exact: true }).click();
  const view = page.locator('#pageView');
  const box = await view.boundingBox();
  await view.hover({ position: { x: 100, y: 400 } });
  await waitUntil(async () => (await view.getAttribute('data-cursor')) === 'cross', 'armed');
  await page.mouse.move(box.x + 100, box.y + 400);
  await page.mouse.down();
  await page.mouse.move(box.x + 260, box.y + 460, { steps: 4 });
  const drawn = await page.locator('#dragBox').evaluate((e) => !e.hidden &&
    [e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight]);
  assert.deepEqual(drawn, [100, 400, 160, 60], 'the rectangle while the button is down');
  await page.mouse.up();
  assert.equal(await page.locator('#dragBox').isHidden(), true);
  await redact.getByRole('button', { name: 'Cancel tool', exact: true }).click();
  await closeWindow(redact);

  // With no tool armed, the sample's square on page 2 dragged far up stops at the page's top.
  await page.getByRole('button', { name: 'Next page' }).click();
  await waitUntil(async () => (await page.locator('#pageNumber').inputValue()) === '2', 'page 2');
  // Where the page is now: the bars above it may have taken another line meanwhile.
  const sheet = await view.boundingBox();
  await page.mouse.move(sheet.x + 310, sheet.y + 160);
  await waitUntil(async () => (await view.getAttribute('data-cursor')) !== 'cross', 'no tool');
  await page.mouse.down();
  await page.mouse.move(sheet.x + 330, sheet.y + 60, { steps: 3 });
  assert.equal(await page.locator('#dragBox').isHidden(), true, 'nothing selected yet: nothing to show');
  await page.mouse.move(sheet.x + 330, sheet.y - 200, { steps: 3 });
  await page.mouse.up();
  await waitUntil(async () => (await serverState()).view.selection?.top === 0, 'kept at the top');
  const selected = (await serverState()).view.selection;
  assert.deepEqual([selected.left, selected.right, selected.bottom], [320, 440, 50]);
  await page.getByRole('button', { name: 'First page' }).click();
});

test('the desk never scrolls away: the page scrolls with wheel and keys', async () => {
  await chooseMenu('Review Note');
  const note = page.getByRole('dialog', { name: 'Quillmark Review Note' });
  const caption = await note.getByRole('heading').boundingBox();
  const viewport = page.viewportSize();
  await page.mouse.move(caption.x + 20, caption.y + 5);
  await page.mouse.down();
  await page.mouse.move(caption.x + 20, viewport.height - 30, { steps: 4 });
  await page.mouse.up();
  await note.getByRole('button', { name: 'Place on page' }).focus();
  await note.getByRole('button', { name: 'Close' }).last().focus();
  assert.equal(await page.locator('#desk').evaluate((e) => e.scrollTop), 0, 'the desk stayed');
  assert.ok((await page.locator('#pageView').boundingBox()).y > 0, "the page's top in view");
  // Its own Close is out of sight below the window; the caption's close box is not.
  await note.getByRole('button', { name: 'Close' }).first().click();
  await note.waitFor({ state: 'hidden' });

  await page.getByRole('combobox', { name: 'Zoom' }).selectOption('200');
  const area = page.locator('#pageArea');
  await waitUntil(async () => (await area.evaluate((e) => e.scrollHeight > e.clientHeight)), 'tall');
  const view = await page.locator('#pageView').boundingBox();
  await page.mouse.move(view.x + 200, view.y + 200);
  await page.mouse.wheel(0, 400);
  await waitUntil(async () => (await area.evaluate((e) => e.scrollTop)) > 0, 'wheel scrolls');
  await page.locator('#pageView').focus();
  await page.keyboard.press('Home');
  await waitUntil(async () => (await area.evaluate((e) => e.scrollTop)) === 0, 'Home: the top');
  await page.keyboard.press('PageDown');
  await waitUntil(async () => (await area.evaluate((e) => e.scrollTop)) > 0, 'PageDown');
  await page.getByRole('combobox', { name: 'Zoom' }).selectOption('100');
});

test('a click on a link shows its page and says so; a drag moves it', async () => {
  await page.getByRole('combobox', { name: 'Document' }).selectOption({ label: 'links.pdf' });
  await waitUntil(async () => (await page.locator('#fileName').textContent()) === 'links.pdf', 'links');
  const view = page.locator('#pageView');
  await view.click({ position: { x: 150, y: 175 } });
  await waitUntil(async () => (await page.locator('#pageNumber').inputValue()) === '3', 'page 3');
  assert.equal(await page.getByRole('status', { name: 'Status' }).textContent(), 'Page 3 of 3');

  await page.getByRole('button', { name: 'First page' }).click();
  await waitUntil(async () => (await page.locator('#pageNumber').inputValue()) === '1', 'page 1');
  const box = await view.boundingBox();
  await page.mouse.move(box.x + 150, box.y + 175);
  await page.mouse.down();
  await page.mouse.move(box.x + 150, box.y + 275, { steps: 4 });
  await page.mouse.up();
  await waitUntil(async () => (await serverState()).view.selection?.top === 262, 'moved down');
  assert.equal(await page.locator('#pageNumber').inputValue(), '1');
  await page.getByRole('combobox', { name: 'Document' }).selectOption({ label: 'ledger copy.pdf' });
});

test("the eraser's cursor says erase and a new palette opens beside the page", async () => {
  await chooseMenu('Eraser');
  const view = page.locator('#pageView');
  await view.hover({ position: { x: 300, y: 300 } });
  await waitUntil(async () => (await view.getAttribute('data-cursor')) === 'no', 'the eraser');
  assert.match(await view.evaluate((e) => getComputedStyle(e).cursor), /eraser\.svg/);
  await view.click({ button: 'right', position: { x: 300, y: 300 } });

  await chooseMenu('Cross-Reference');
  const palette = page.getByRole('dialog', { name: 'Quillmark Cross-Reference' });
  await palette.waitFor();
  const sheet = await view.boundingBox();
  await waitUntil(async () => (await palette.boundingBox()).x >= sheet.x + sheet.width,
    'the palette beside the page');
  await closeWindow(palette);
});

test('Ctrl+Z takes back the last mark, Ctrl+Shift+Z and Redo make it again; a save keeps what shows', async () => {
  const status = page.getByRole('status', { name: 'Status' });
  const undo = page.getByRole('button', { name: 'Undo', exact: true });
  const redo = page.getByRole('button', { name: 'Redo', exact: true });
  const view = page.locator('#pageView');
  const history = async () => {
    const { canUndo, canRedo } = (await serverState()).view;
    return `${canUndo ? 'undo' : '-'} ${canRedo ? 'redo' : '-'}`;
  };
  await waitUntil(async () => (await page.locator('#fileName').textContent())
    .startsWith('ledger copy.pdf'), 'the copy');
  const path = join(folder, 'ledger copy.pdf');
  const ticksBefore = annotationsOf(path).filter((a) => a.kind === '/Tickmark').length;

  await chooseMenu('Tickmark Palette');
  const palette = page.getByRole('dialog', { name: 'Quillmark Tickmarks' });
  await palette.getByRole('button', { name: 'TB', exact: true }).click();
  for (const y of [300, 340]) {
    const image = await view.getAttribute('data-image-version');
    await view.click({ position: { x: 200, y } });
    await waitUntil(async () => (await view.getAttribute('data-image-version')) !== image, 'a tick');
  }
  await palette.getByRole('button', { name: 'Cancel Tool', exact: true }).click();
  await closeWindow(palette);
  assert.equal(await history(), 'undo -');
  assert.equal(await undo.isEnabled(), true);
  assert.equal(await redo.isEnabled(), false);

  // The keys act on the page, not inside a text field.
  await view.focus();
  await page.keyboard.press('Control+Z');
  await waitUntil(async () => (await history()) === 'undo redo', 'one tick taken back');
  await page.keyboard.press('Control+Shift+Z');
  await waitUntil(async () => (await history()) === 'undo -', 'made again');
  await page.keyboard.press('Control+Z');
  await waitUntil(async () => (await history()) === 'undo redo', 'taken back again');
  await redo.click();
  await waitUntil(async () => (await history()) === 'undo -', 'Redo');
  await undo.click();
  await waitUntil(async () => (await history()) === 'undo redo', 'Undo');

  // Saved now, the file has the first tick and not the second; a save starts the history afresh.
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await waitUntil(async () => (await status.textContent()) === 'Saved ledger copy.pdf', 'Saved');
  const ticks = annotationsOf(path).filter((a) => a.kind === '/Tickmark');
  assert.equal(ticks.length, ticksBefore + 1);
  await waitUntil(async () => (await history()) === '- -', 'nothing left to undo');
  assert.equal(await undo.isEnabled(), false);
  await view.focus();
  await page.keyboard.press('Control+Z');
  await waitUntil(async () => (await status.textContent()) === 'Nothing to undo.', 'said so');
});
