// A wide page at the largest zoom the workbench offers: the zoom stops where the page can still
// be shown, what cannot be done is said in words, and a tick lands where it was clicked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import {
  annotationsOf, ended, launchBrowser, openWorkbench, python, scratch,
} from './support.mjs';

// A blank page of 4200 x 600 points, as a wide schedule is.
function writeWidePage(path) {
  execFileSync(python, ['-c', `
import sys, pikepdf
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(4200, 600))
pdf.save(sys.argv[1])
`, path]);
  return path;
}

async function waitFor(condition, what, timeout = 60000) {
  const end = Date.now() + timeout;
  while (!(await condition())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('at the largest zoom of a wide page a tick lands where it was clicked', async () => {
  const folder = scratch('zoom');
  const workbench = await openWorkbench([writeWidePage(join(folder, 'wide.pdf'))]);
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto(workbench.url);
    await page.locator('#pageView[data-image-version]').waitFor();
    const state = () => page.evaluate(() => import('/api.js').then((api) => api.getJson('/api/state')));
    const gesture = (body) => page.evaluate((b) => import('/app.js').then((app) => app.gesture(b)), body);

    // Asked for more than the page can be shown at, the workbench says so and keeps the zoom.
    const { largestZoom } = (await state()).view;
    assert.ok(largestZoom >= 300 && largestZoom < 400, `largest zoom ${largestZoom}`);
    const refused = await gesture({ kind: 'zoom', percent: largestZoom + 1 });
    assert.equal(refused.error, `This page can be shown at up to ${largestZoom}%.`);
    assert.equal(await page.locator('#error').textContent(), refused.error);
    assert.equal((await state()).view.zoom, 100);

    // Zoom in stops at the largest zoom, and is then no longer offered.
    const zoomIn = page.getByRole('button', { name: 'Zoom in' });
    while (await zoomIn.isEnabled()) {
      const before = (await state()).view.zoom;
      await zoomIn.click();
      await waitFor(async () => (await state()).view.zoom > before, 'the next zoom');
    }
    const view = (await state()).view;
    assert.equal(view.zoom, largestZoom);
    assert.ok(view.width <= 32767, `the page is ${view.width} pixels wide`);
    assert.equal(await page.locator('#error').textContent(), '');

    await page.getByRole('menuitem', { name: 'Quillmark', exact: true }).click();
    await page.getByRole('menuitem', { name: 'Tickmark Palette', exact: true }).click();
    await page.getByRole('dialog', { name: 'Quillmark Tickmarks' })
      .getByRole('button', { name: 'TB', exact: true }).click();

    // Page point (1000, 100): from the top-left corner of the shown page, y down.
    const scale = view.zoom / 100;
    const at = { x: Math.round(1000 * scale), y: Math.round((600 - 100) * scale) };
    // Scrolled to the lower right of the view, away from the palette.
    await page.evaluate(({ x, y }) => {
      const area = document.getElementById('pageArea');
      const pageView = document.getElementById('pageView');
      area.scrollLeft = pageView.offsetLeft + x - area.clientWidth * 0.8;
      area.scrollTop = pageView.offsetTop + y - area.clientHeight * 0.8;
    }, at);
    const box = await page.locator('#pageView').boundingBox();
    const hit = await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.id,
      [box.x + at.x, box.y + at.y]);
    assert.equal(hit, 'pageView', 'the point to click is in view');
    await page.mouse.click(box.x + at.x, box.y + at.y);
    await waitFor(async () => (await page.locator('#error').textContent()) !== '' ||
      (await state()).view.image > view.image, 'the marked page');
    assert.equal(await page.locator('#error').textContent(), '');

    await page.getByRole('button', { name: 'Save As…' }).click();
    const saveAs = page.getByRole('dialog', { name: 'Save As' });
    await saveAs.getByRole('textbox', { name: 'File name' }).fill('marked.pdf');
    await saveAs.getByRole('button', { name: 'Save' }).click();
    await saveAs.waitFor({ state: 'hidden' });
    const ticks = annotationsOf(join(folder, 'marked.pdf')).filter((a) => a.kind === '/Tickmark');
    assert.equal(ticks.length, 1);
    // A tick's box starts at the click and drops 2 points below it; a pixel here is 1/3.5 point.
    const [left, bottom] = ticks[0].rect;
    assert.ok(Math.abs(left - 1000) <= 0.5 && Math.abs(bottom + 2 - 100) <= 0.5,
      `the tick ${JSON.stringify(ticks[0].rect)} starts at the point clicked`);
  } finally {
    await browser.close();
    workbench.child.kill('SIGTERM');
    await ended(workbench.child);
  }
});
