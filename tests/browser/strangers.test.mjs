// A stranger's server on another loopback port, visited in the same browser profile as the
// workbench: it records everything the browser sends it, and its page tries the workbench. Nothing
// it receives lets it in, and nothing it tries changes anything.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { ended, launchBrowser, openWorkbench, scratch, writeSample } from './support.mjs';

// The stranger's page: reads what it can of the workbench and reports it home.
function strangerPage(port) {
  const workbench = `http://127.0.0.1:${port}`;
  return `<!doctype html><title>stranger</title><script>
const workbench = ${JSON.stringify(workbench)};
const read = (promise) => promise.then((res) => res.text()).catch(() => 'refused');
const gesture = JSON.stringify({ kind: 'menu', title: 'Tickmark Palette' });
Promise.all([
  read(fetch(workbench + '/api/state', { credentials: 'include' })),
  read(fetch(workbench + '/api/state', { headers: { 'X-Quillmark-Secret': 'guess' } })),
  read(fetch(workbench + '/', { credentials: 'include' })),
  fetch(workbench + '/api/gesture', { method: 'POST', mode: 'no-cors', credentials: 'include',
    headers: { 'Content-Type': 'text/plain' }, body: gesture }).then(() => 'sent', () => 'refused'),
  fetch(workbench + '/api/session', { method: 'POST', mode: 'no-cors', credentials: 'include',
    body: '{}' }).then(() => 'sent', () => 'refused'),
  new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve('loaded');
    image.onerror = () => resolve('refused');
    image.src = workbench + '/api/tiles?page=0&scale=100&tiles=0';
  }),
  read(fetch('/collect', { credentials: 'include' })),
]).then((results) => fetch('/report', { method: 'POST', body: JSON.stringify(results) }))
  .then(() => { document.title = 'done'; });
</script>`;
}

function startStranger(workbenchPort) {
  const received = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => (body += chunk));
    req.on('end', () => {
      received.push({ method: req.method, url: req.url, headers: req.headers, body });
      if (req.url === '/') {
        res.setHeader('Content-Type', 'text/html');
        res.end(strangerPage(workbenchPort));
      } else {
        res.end('ok');
      }
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port, received }));
  });
}

// Sends the workbench a request with the headers the stranger received, as a program that
// collected them would.
function replay(port, method, path, headers) {
  const copied = { ...headers, host: `127.0.0.1:${port}`, 'content-type': 'application/json' };
  delete copied['content-length'];
  const body = method === 'POST' ? JSON.stringify({ kind: 'menu', title: 'Tickmark Palette' }) : undefined;
  if (body) copied['content-length'] = Buffer.byteLength(body);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path, headers: copied }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    if (body) req.write(body);
    req.end();
  });
}

test("a stranger's server on another loopback port receives nothing that lets it in", async () => {
  const folder = scratch('stranger');
  const workbench = await openWorkbench([writeSample(folder)]);
  const stranger = await startStranger(workbench.port);
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto(workbench.url);
    await page.locator('#pageView[data-image-version]').waitFor();
    assert.equal(new URL(page.url()).search, '', 'the token left the address bar');
    const secret = await page.evaluate(() => sessionStorage.getItem('quillmark-secret'));
    assert.match(secret, /^[0-9a-f]{32}$/);
    const windowsNow = () =>
      page.evaluate(() => import('/api.js').then((api) => api.getJson('/api/state')))
        .then((state) => state.windows.map((w) => w.title));
    const windowsBefore = await windowsNow();

    const visit = await browser.context.newPage();
    await visit.goto(`http://127.0.0.1:${stranger.port}/`);
    await visit.waitForFunction(() => document.title === 'done');
    const report = JSON.parse(stranger.received.find((r) => r.url === '/report').body);
    assert.deepEqual(report.slice(0, 3), ['refused', 'refused', 'refused'], 'nothing of the workbench was read');
    assert.equal(report[5], 'refused', 'the page image did not load');

    assert.deepEqual(await browser.context.cookies(), [], 'the browser keeps no cookie for the workbench');
    const everything = JSON.stringify(stranger.received);
    assert.ok(!everything.includes(workbench.token), 'the token never reached the stranger');
    assert.ok(!everything.includes(secret), "the tab's secret never reached the stranger");
    for (const { headers } of stranger.received) {
      assert.equal(await replay(workbench.port, 'GET', '/api/state', headers), 403);
      assert.equal(await replay(workbench.port, 'POST', '/api/gesture', headers), 403);
    }
    assert.deepEqual(await windowsNow(), windowsBefore, "the stranger's gesture changed nothing");

    // The workbench's own tab still works.
    await page.getByRole('menuitem', { name: 'Quillmark', exact: true }).click();
    await page.getByRole('menuitem', { name: 'Tickmark Palette', exact: true }).click();
    await page.getByRole('dialog', { name: 'Quillmark Tickmarks' }).waitFor();
  } finally {
    await browser.close();
    stranger.server.close();
    workbench.child.kill('SIGTERM');
    await ended(workbench.child);
  }
});
