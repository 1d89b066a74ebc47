// Many tabs and two workbenches in one browser profile: every tab keeps working, and open event
// streams never stop the server from answering.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { join } from 'node:path';
import {
  annotationsOf, ended, launchBrowser, openWorkbench, scratch, writeSample,
} from './support.mjs';

async function openTab(context, workbench) {
  const tab = await context.newPage();
  await tab.goto(workbench.url);
  await tab.locator('#pageView[data-image-version]').waitFor();
  return tab;
}

async function chooseMenu(tab, title) {
  await tab.getByRole('menuitem', { name: 'Quillmark', exact: true }).click();
  await tab.getByRole('menuitem', { name: title, exact: true }).click();
}

const pageNumber = (tab) => tab.locator('#pageNumber').inputValue();

async function waitFor(condition, what, timeout = 15000) {
  const end = Date.now() + timeout;
  while (!(await condition())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('two workbenches and twelve tabs in one profile each keep working', async () => {
  const folders = [scratch('tabs-a'), scratch('tabs-b')];
  const samples = folders.map((folder) => writeSample(folder));
  const workbenches = [];
  const browser = await launchBrowser();
  try {
    for (const sample of samples) workbenches.push(await openWorkbench([sample]));
    const [a, b] = workbenches;
    // The first workbench's tab is opened before the second workbench's, as a person would.
    const tabs = { a: [await openTab(browser.context, a)], b: [await openTab(browser.context, b)] };
    const more = await Promise.all(Array.from({ length: 10 }, (_, i) =>
      openTab(browser.context, workbenches[i % 2])));
    more.forEach((tab, i) => tabs[i % 2 === 0 ? 'a' : 'b'].push(tab));
    assert.equal(tabs.a.length + tabs.b.length, 12);

    // A gesture in the first tab reaches every tab of its workbench and none of the other's.
    await chooseMenu(tabs.a[0], 'Tickmark Palette');
    for (const tab of tabs.a) await tab.getByRole('dialog', { name: 'Quillmark Tickmarks' }).waitFor();
    await tabs.b[5].getByRole('button', { name: 'Next page' }).click();
    for (const tab of tabs.b) await waitFor(async () => (await pageNumber(tab)) === '2', 'page 2 in b');
    for (const tab of tabs.b) {
      assert.equal(await tab.getByRole('dialog', { name: 'Quillmark Tickmarks' }).count(), 0);
    }
    assert.equal(await pageNumber(tabs.a[5]), '1');

    // The first tab marks its page and saves: the second workbench did not lock it out.
    const palette = tabs.a[0].getByRole('dialog', { name: 'Quillmark Tickmarks' });
    await palette.getByRole('button', { name: 'TB', exact: true }).click();
    await tabs.a[0].locator('#pageView').click({ position: { x: 556, y: 112 } });  // beside a figure
    await tabs.a[0].getByRole('button', { name: 'Save', exact: true }).click();
    await waitFor(() => annotationsOf(samples[0]).some((m) => m.kind === '/Tickmark'), 'the saved mark');
    assert.equal(await tabs.a[0].locator('#error').textContent(), '');
    // And the last tab of the second workbench saves a copy.
    const last = tabs.b[5];
    await last.getByRole('button', { name: 'Save As…' }).click();
    const saveAs = last.getByRole('dialog', { name: 'Save As' });
    await saveAs.getByRole('textbox', { name: 'File name' }).fill('copy.pdf');
    await saveAs.getByRole('button', { name: 'Save' }).click();
    await saveAs.waitFor({ state: 'hidden' });
    assert.ok(annotationsOf(join(folders[1], 'copy.pdf')).length > 0);
  } finally {
    await browser.close();
    for (const workbench of workbenches) {
      workbench.child.kill('SIGTERM');
      await ended(workbench.child);
    }
  }
});

// A program with a tab's secret opens twelve event streams: the server ends the oldest beyond
// its bound and keeps answering.
test('twelve event streams of one client never stop the API', async () => {
  const workbench = await openWorkbench([writeSample(scratch('streams'))]);
  const origin = `http://127.0.0.1:${workbench.port}`;
  const send = (method, path, headers = {}, body = undefined) =>
    new Promise((resolve, reject) => {
      const req = http.request({ host: '127.0.0.1', port: workbench.port, method, path, agent: false,
        headers: { Host: `127.0.0.1:${workbench.port}`, ...headers,
          ...(body ? { 'Content-Length': Buffer.byteLength(body) } : {}) } }, resolve);
      req.on('error', reject);
      if (body) req.write(body);
      req.end();
    });
  const text = (res) => new Promise((resolve) => {
    let data = '';
    res.on('data', (chunk) => (data += chunk));
    res.on('end', () => resolve({ status: res.statusCode, body: data }));
  });
  const change = { 'Content-Type': 'application/json', Origin: origin, 'Sec-Fetch-Site': 'same-origin' };
  try {
    const traded = await text(await send('POST', '/api/session', change,
      JSON.stringify({ token: workbench.token })));
    const secret = JSON.parse(traded.body).secret;
    const streams = [];
    for (let i = 0; i < 12; i += 1) {
      const res = await send('GET', '/api/events', { 'X-Quillmark-Secret': secret });
      assert.equal(res.statusCode, 200);
      // Each stream's first event is the state.
      await new Promise((resolve) => res.once('data', resolve));
      streams.push({ res, closed: new Promise((resolve) => res.on('close', resolve)) });
    }
    // The eight oldest were ended by the server.
    await Promise.all(streams.slice(0, 8).map((s) => s.closed));
    const state = await text(await send('GET', '/api/state', { 'X-Quillmark-Secret': secret }));
    assert.equal(state.status, 200);
    const gesture = await text(await send('POST', '/api/gesture',
      { ...change, 'X-Quillmark-Secret': secret }, JSON.stringify({ kind: 'showPage', page: 1 })));
    assert.equal(gesture.status, 200);
    assert.equal(JSON.parse(gesture.body).state.view.page, 1);
    for (const { res } of streams.slice(8)) res.destroy();
  } finally {
    workbench.child.kill('SIGTERM');
    await ended(workbench.child);
  }
});
