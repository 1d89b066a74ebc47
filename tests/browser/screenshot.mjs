// Writes docs/workbench.png: the workbench on the sample with the tickmark palette and ticks.
// Run from tests/browser with QUILLMARK set to the quillmark executable.
import { join } from 'node:path';
import { ended, launchBrowser, openWorkbench, scratch, writeSample } from './support.mjs';

const folder = scratch('screenshot');
const workbench = await openWorkbench([writeSample(folder)]);
const browser = await launchBrowser();
try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1500, height: 860 });
  await page.goto(workbench.url);
  await page.locator('#pageView[data-image-version]').waitFor();
  await page.getByRole('menuitem', { name: 'Quillmark', exact: true }).click();
  await page.getByRole('menuitem', { name: 'Tickmark Palette', exact: true }).click();
  // The palette opens beside the page.
  const palette = page.getByRole('dialog', { name: 'Quillmark Tickmarks' });
  const view = page.locator('#pageView');
  const sheet = await view.boundingBox();
  await page.waitForFunction(
    (right) => document.querySelector('section[aria-label="Quillmark Tickmarks"]')
      ?.getBoundingClientRect().left >= right,
    sheet.x + sheet.width,
  );
  await palette.getByRole('button', { name: 'TB', exact: true }).click();
  for (const baseline of [676, 654, 632, 588]) {
    await view.click({ position: { x: 556, y: 792 - baseline - 4 } });
  }
  await palette.getByRole('button', { name: 'V', exact: true }).click();
  await view.click({ position: { x: 556, y: 792 - 610 - 4 } });
  await view.hover({ position: { x: 556, y: 230 } });
  await page.waitForTimeout(800);
  await page.screenshot({ path: join(import.meta.dirname, '../../docs/workbench.png') });
} finally {
  await browser.close();
  workbench.child.kill('SIGTERM');
  await ended(workbench.child);
}
