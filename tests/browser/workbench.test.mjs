// A person's path through the workbench, located by roles and names as a screen reader would
// find the controls; only points on the page image are given as positions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  annotationsOf, ended, launchBrowser, openWorkbench, redPixels, scratch, writeSample,
} from './support.mjs';

// Baselines of the first figures of the sample's trial balance; figures end at x = 540.
const PAGE_HEIGHT = 792;
const FIGURE_BASELINES = [676, 654, 632];

async function waitUntil(condition, what, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const shownVersion = (page) =>
  page.evaluate(() => Number(document.getElementById('pageView').dataset.imageVersion ?? -1));

async function cursorOver(view, page, position) {
  await view.hover({ position });
  // The host's answer for this very point.
  await waitUntil(async () => (await view.getAttribute('data-cursor-at')) ===
    `${position.x},${position.y}`, `the cursor at ${position.x},${position.y}`);
  return page.evaluate(() => getComputedStyle(document.getElementById('pageView')).cursor);
}

// A press travels apart from the cursor's question: the tool is armed once the palette says so.
async function armTool(palette, code) {
  await palette.getByRole('button', { name: code, exact: true }).click();
  await waitUntil(async () => (await palette.textContent()).includes(`Armed: ${code}`), `${code} armed`);
}

async function withWorkbench(name, body) {
  const folder = scratch(name);
  const sample = writeSample(folder);
  const workbench = await openWorkbench([sample]);
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto(workbench.url);
    await page.locator('#pageView[data-image-version]').waitFor();
    await body({ page, folder, sample, workbench, browser });
  } finally {
    await browser.close();
    workbench.child.kill('SIGTERM');
    await ended(workbench.child);
  }
}

async function chooseMenu(page, title) {
  await page.getByRole('menuitem', { name: 'Quillmark', exact: true }).click();
  await page.getByRole('menuitem', { name: title, exact: true }).click();
}

test("a person's tickmark and calculator path, saved as marked.pdf", async () => {
  await withWorkbench('path', async ({ page, folder, workbench }) => {
    assert.equal(new URL(page.url()).search, '', 'the token left the address bar');
    const view = page.locator('#pageView');

    await chooseMenu(page, 'Tickmark Palette');
    const palette = page.getByRole('dialog', { name: 'Quillmark Tickmarks' });
    // It opens beside the page; dragged by its caption, it moves in the window system too.
    const leftInWindowSystem = async () => {
      const state = await page.evaluate(() => import('/api.js').then((api) => api.getJson('/api/state')));
      return state.windows.find((w) => w.title === 'Quillmark Tickmarks').rect.left;
    };
    await palette.waitFor();
    const sheet = await view.boundingBox();
    await waitUntil(async () => (await palette.boundingBox()).x >= sheet.x + sheet.width, 'beside');
    const leftBefore = await leftInWindowSystem();
    const caption = await palette.getByRole('heading', { name: 'Quillmark Tickmarks' }).boundingBox();
    await page.mouse.move(caption.x + 20, caption.y + caption.height / 2);
    await page.mouse.down();
    await page.mouse.move(caption.x + 120, caption.y + caption.height / 2, { steps: 5 });
    await page.mouse.up();
    await waitUntil(async () => (await leftInWindowSystem()) === leftBefore + 100, 'the palette moved');
    await armTool(palette, 'TB');
    assert.equal(await cursorOver(view, page, { x: 300, y: 300 }), 'crosshair');

    const ticks = FIGURE_BASELINES.map((baseline) => ({ x: 556, y: PAGE_HEIGHT - baseline - 4 }));
    for (const at of ticks) {
      const before = await shownVersion(page);
      await view.click({ position: at });
      await waitUntil(async () => (await shownVersion(page)) > before, 'the marked page');
    }
    for (const at of ticks) {
      const ink = await redPixels(page, {
        left: at.x - 20, top: at.y - 16, right: at.x + 30, bottom: at.y + 16,
      });
      assert.ok(ink > 8, `red ink beside the figure at ${JSON.stringify(at)} (${ink} pixels)`);
    }
    const clean = await redPixels(page, { left: 100, top: 300, right: 300, bottom: 400 });
    assert.equal(clean, 0, 'no ink where nobody clicked');

    await chooseMenu(page, 'Print Tickmark Legend');
    const alert = page.getByRole('alertdialog');
    await alert.waitFor();
    assert.match(await alert.textContent(), /Tickmark legend printed/);
    await alert.getByRole('button', { name: 'OK' }).click();
    await alert.waitFor({ state: 'hidden' });

    await view.click({ button: 'right', position: { x: 300, y: 500 } });
    await waitUntil(
      async () => (await cursorOver(view, page, { x: 301, y: 501 })) !== 'crosshair',
      'the tool put down',
    );

    await page
      .getByRole('toolbar', { name: 'Quillmark toolbar' })
      .getByRole('button', { name: 'Quillmark Calculator' })
      .click();
    const calculator = page.getByRole('dialog', { name: /^Quillmark Calculator/ });
    await calculator.waitFor();
    const entry = calculator.getByRole('textbox');
    await page.keyboard.type('2+3=');
    await waitUntil(async () => (await entry.inputValue()) === '5', 'the sum 5');

    const clickNumbers = calculator.getByRole('checkbox', { name: 'Click numbers' });
    await clickNumbers.click();
    await waitUntil(() => clickNumbers.isChecked(), 'Click numbers on');
    await view.click({ position: { x: 530, y: PAGE_HEIGHT - 679 } });
    await waitUntil(async () => (await entry.inputValue()) === '1234.56', 'the figure picked up');

    await page.getByRole('button', { name: 'Save As…' }).click();
    const saveAs = page.getByRole('dialog', { name: 'Save As' });
    await saveAs.getByRole('textbox', { name: 'File name' }).fill('marked.pdf');
    await saveAs.getByRole('button', { name: 'Save' }).click();
    await saveAs.waitFor({ state: 'hidden' });

    const marks = annotationsOf(join(folder, 'marked.pdf')).filter((a) => a.kind !== '');
    const tickmarks = marks.filter((a) => a.kind === '/Tickmark');
    assert.equal(tickmarks.length, 3);
    assert.ok(tickmarks.every((a) => a.page === 0 && a.code === 'TB'));
    // The legend: its heading and one line for the one code used.
    assert.deepEqual(
      marks.filter((a) => a.kind !== '/Tickmark').map((a) => `${a.page} ${a.kind} ${a.code}`),
      ['0 /Legend ', '0 /Legend TB'],
    );
    const foreign = annotationsOf(join(folder, 'marked.pdf')).filter((a) => a.kind === '');
    assert.deepEqual(foreign.map((a) => `${a.page} ${a.subtype}`), ['1 /Square']);

    await page.getByRole('button', { name: 'Quit' }).click();
    assert.equal(await ended(workbench.child), 0);
  });
});

test('replacing a file asks first: No keeps it, Yes replaces it', async () => {
  await withWorkbench('confirm', async ({ page, folder }) => {
    const existing = join(folder, 'copy.pdf');
    writeFileSync(existing, 'not yet replaced');
    const saveAs = page.getByRole('dialog', { name: 'Save As' });
    const question = page.getByRole('dialog', { name: 'Quillmark' });

    await page.getByRole('button', { name: 'Save As…' }).click();
    await saveAs.getByRole('textbox', { name: 'File name' }).fill('copy.pdf');
    await saveAs.getByRole('button', { name: 'Save' }).click();
    await question.waitFor();
    assert.match(await question.textContent(), /copy\.pdf already exists\. Replace it\?/);
    await question.getByRole('button', { name: 'No' }).click();
    await saveAs.waitFor();
    assert.equal(readFileSync(existing, 'utf8'), 'not yet replaced');

    await saveAs.getByRole('textbox', { name: 'File name' }).fill('copy.pdf');
    await saveAs.getByRole('button', { name: 'Save' }).click();
    await question.getByRole('button', { name: 'Yes' }).click();
    await waitUntil(() => readFileSync(existing).subarray(0, 5).toString() === '%PDF-', 'the copy');
    assert.ok(existsSync(existing));
  });
});

test('closing the tab and opening the address again shows the same state', async () => {
  await withWorkbench('reopen', async ({ page, browser, workbench }) => {
    await chooseMenu(page, 'Tickmark Palette');
    await page.getByRole('button', { name: 'Next page' }).click();
    await page.getByRole('textbox', { name: 'Page' }).or(page.getByRole('spinbutton', { name: 'Page' }))
      .first().waitFor();
    await waitUntil(async () => (await page.locator('#pageNumber').inputValue()) === '2', 'page 2');
    await page.close();

    // The bare address holds no credential; the printed one lets the new tab in.
    const again = await browser.context.newPage();
    await again.goto(`http://127.0.0.1:${workbench.port}/`);
    await again.getByRole('alert').filter({ hasText: 'Open the address quillmark printed' }).waitFor();
    await again.goto(workbench.url);
    await again.getByRole('dialog', { name: 'Quillmark Tickmarks' }).waitFor();
    await waitUntil(async () => (await again.locator('#pageNumber').inputValue()) === '2', 'page 2 again');
  });
});

test('with no tool armed, a mark is dragged off a figure and deleted', async () => {
  await withWorkbench('select', async ({ page, folder }) => {
    // The sample's page 2 carries another program's square at (300, 590)-(420, 640): shown at
    // x 300..420, y 152..202.
    await page.getByRole('button', { name: 'Next page' }).click();
    await waitUntil(async () => (await page.locator('#pageNumber').inputValue()) === '2', 'page 2');
    const view = await page.locator('#pageView').boundingBox();
    const before = await page.evaluate(() => document.getElementById('pageView').dataset.imageVersion);
    await page.mouse.move(view.x + 310, view.y + 160);
    await page.mouse.down();
    await page.mouse.move(view.x + 310, view.y + 360, { steps: 4 });
    await page.mouse.up();
    const deleteMark = page.getByRole('button', { name: 'Delete mark' });
    await waitUntil(() => deleteMark.isEnabled(), 'the moved mark selected');
    await waitUntil(
      async () => (await page.evaluate(() => document.getElementById('pageView').dataset.imageVersion)) !== before,
      'the page drawn again',
    );

    const saveAs = async (name) => {
      await page.getByRole('button', { name: 'Save As…' }).click();
      const dialog = page.getByRole('dialog', { name: 'Save As' });
      await dialog.getByRole('textbox', { name: 'File name' }).fill(name);
      await dialog.getByRole('button', { name: 'Save' }).click();
      await dialog.waitFor({ state: 'hidden' });
      return annotationsOf(join(folder, name));
    };
    const moved = await saveAs('moved.pdf');
    assert.deepEqual(moved.map((a) => [a.page, a.subtype, a.rect]), [[1, '/Square', [300, 390, 420, 440]]]);

    // Saving reads the document again, so the mark is selected again by a click.
    await page.locator('#pageView').click({ position: { x: 310, y: 360 } });
    await waitUntil(() => deleteMark.isEnabled(), 'the mark selected');
    await page.keyboard.press('Delete');
    await waitUntil(async () => !(await deleteMark.isEnabled()), 'nothing selected');
    assert.deepEqual(await saveAs('deleted.pdf'), []);
  });
});

test('the page put together from tiles after clicks is the page drawn whole', async () => {
  await withWorkbench('tiles', async ({ page }) => {
    const view = page.locator('#pageView');
    await chooseMenu(page, 'Tickmark Palette');
    const palette = page.getByRole('dialog', { name: 'Quillmark Tickmarks' });
    await armTool(palette, 'TB');
    assert.equal(await cursorOver(view, page, { x: 300, y: 300 }), 'crosshair');
    // Tiles are 256 pixels square: ticks across their edges and corners. Each click's answer
    // brings the tiles it changed: the page asks for none.
    const asked = [];
    const noteAsked = (request) => request.url().includes('/api/tiles') && asked.push(request.url());
    page.on('request', noteAsked);
    for (const at of [{ x: 256, y: 256 }, { x: 512, y: 300 }, { x: 250, y: 512 }, { x: 556, y: 120 }]) {
      const before = await shownVersion(page);
      await view.click({ position: at });
      await waitUntil(async () => (await shownVersion(page)) > before, 'the marked page');
    }
    page.off('request', noteAsked);
    assert.deepEqual(asked, [], 'the tiles came with the answers to the clicks');
    const keep = () => page.evaluate(() => {
      const canvas = document.getElementById('pageImage');
      window.kept = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      return [canvas.width, canvas.height];
    });
    const size = await keep();
    assert.deepEqual(size, [612, 792]);
    const inkBefore = await redPixels(page, { left: 236, top: 236, right: 276, bottom: 276 });
    assert.ok(inkBefore > 8, `the tick across four tiles is shown (${inkBefore} pixels)`);

    // Another zoom and back: every tile drawn and fetched anew, from one drawing of the page.
    const zoomTo = async (percent, width) => {
      const before = await shownVersion(page);
      await page.locator('#zoom').selectOption(String(percent));
      await waitUntil(async () => (await shownVersion(page)) > before &&
        (await page.evaluate(() => document.getElementById('pageImage').width)) === width,
      `the page at ${percent}%`);
    };
    await zoomTo(200, 1224);
    await zoomTo(100, 612);
    const differing = await page.evaluate(() => {
      const canvas = document.getElementById('pageImage');
      const now = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let count = 0;
      for (let i = 0; i < now.length; i += 1) count += now[i] !== window.kept.data[i];
      return count;
    });
    assert.equal(differing, 0, 'the tiles drawn after each click show what a whole drawing shows');
  });
});
