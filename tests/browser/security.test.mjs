// The running server against requests that other programs and web sites could send: each is
// refused and nothing is written.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { readdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ended, openWorkbench, scratch, writeSample } from './support.mjs';

let workbench;
let folder;
let cookie;

// Bodies go with their length unless `chunked`.
function request({ method = 'GET', path = '/', headers = {}, body, chunked = false }) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: '127.0.0.1', port: workbench.port, method, path,
        headers: {
          Host: `127.0.0.1:${workbench.port}`,
          ...(body !== undefined && !chunked ? { 'Content-Length': Buffer.byteLength(body) } : {}),
          ...headers,
        } },
      (res) => {
        let data = '';
        res.on('data', (chunk) => (data += chunk));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: data }));
      },
    );
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

const withCookie = (headers = {}) => ({ Cookie: cookie, ...headers });

function postJson(path, value, headers = {}) {
  return request({
    method: 'POST', path, body: JSON.stringify(value),
    headers: withCookie({ 'Content-Type': 'application/json', ...headers }),
  });
}

before(async () => {
  folder = scratch('security');
  writeSample(folder);
  workbench = await openWorkbench([join(folder, 'sample-workpaper.pdf')]);
  const first = await request({ path: `/?token=${workbench.token}` });
  assert.equal(first.status, 303);
  assert.equal(first.headers.location, '/');
  const setCookie = first.headers['set-cookie'][0];
  assert.match(setCookie, /HttpOnly/);
  assert.match(setCookie, /SameSite=Strict/);
  cookie = setCookie.split(';')[0];
});

after(async () => {
  workbench.child.kill('SIGINT');
  assert.equal(await ended(workbench.child), 0, 'Ctrl-C ends the workbench cleanly');
});

test('no second workbench can listen on the same port', async () => {
  await assert.rejects(
    openWorkbench([join(folder, 'sample-workpaper.pdf')], ['--port', String(workbench.port)]),
    /ended with 2: quillmark: cannot listen on 127\.0\.0\.1:\d+/,
  );
});

test('the token is at least 128 bits and a wrong one is refused', async () => {
  assert.ok(workbench.token.length >= 32);
  const wrong = workbench.token.replace(/.$/, (c) => (c === '0' ? '1' : '0'));
  assert.equal((await request({ path: `/?token=${wrong}` })).status, 403);
  assert.equal((await request({ path: '/?token=' })).status, 403);
});

test('requests that are not from the page are refused', async () => {
  const cases = [
    ['a rebound host name', { path: '/api/state', headers: withCookie({ Host: `evil.example:${workbench.port}` }) }],
    ['another port in Host', { path: '/api/state', headers: withCookie({ Host: '127.0.0.1:1' }) }],
    ['no cookie', { path: '/api/state' }],
    ['no cookie for the page', { path: '/' }],
    ['a wrong cookie', { path: '/api/state', headers: { Cookie: 'quillmark_token=00' } }],
  ];
  for (const [what, options] of cases) {
    assert.equal((await request(options)).status, 403, what);
  }
  assert.equal((await request({ path: '/api/download' })).status, 403, 'no cookie, no document');
  const download = await request({ path: '/api/download', headers: withCookie() });
  assert.equal(download.status, 200);
  assert.match(download.headers['content-disposition'], /attachment; filename="sample-workpaper.pdf"/);
  assert.ok(download.body.startsWith('%PDF-'));
  const page = await request({ path: '/', headers: withCookie() });
  assert.equal(page.status, 200);
  assert.match(page.headers['content-security-policy'], /script-src 'self'/);
  assert.equal(page.headers['access-control-allow-origin'], undefined);
});

test('changes from another origin, as a form, or too big are refused and change nothing', async () => {
  const before = JSON.parse((await request({ path: '/api/state', headers: withCookie() })).body);
  const gesture = JSON.stringify({ kind: 'menu', title: 'Tickmark Palette' });
  const cases = [
    ['another origin', { 'Content-Type': 'application/json', Origin: 'http://evil.example' }, 403],
    ['another port', { 'Content-Type': 'application/json', Origin: 'http://127.0.0.1:1' }, 403],
    ['a form', { 'Content-Type': 'application/x-www-form-urlencoded' }, 415],
    ['plain text', { 'Content-Type': 'text/plain' }, 415],
  ];
  for (const [what, headers, status] of cases) {
    const res = await request({ method: 'POST', path: '/api/gesture', body: gesture, headers: withCookie(headers) });
    assert.equal(res.status, status, what);
    assert.equal(res.headers['access-control-allow-origin'], undefined, what);
  }
  const huge = JSON.stringify({ kind: 'type', window: 1, id: 1, text: 'x'.repeat(100000) });
  assert.equal((await request({ method: 'POST', path: '/api/gesture', body: huge,
    headers: withCookie({ 'Content-Type': 'application/json' }) })).status, 413);
  assert.equal((await request({ method: 'POST', path: '/api/gesture', body: gesture, chunked: true,
    headers: withCookie({ 'Content-Type': 'application/json' }) })).status, 411);
  const after = JSON.parse((await request({ path: '/api/state', headers: withCookie() })).body);
  assert.deepEqual(after.windows, before.windows, 'no palette was opened');
});

test('Save As takes only a bare, visible, new or plain file name in the folder', async () => {
  writeFileSync(join(folder, 'target.txt'), 'elsewhere');
  symlinkSync(join(folder, 'target.txt'), join(folder, 'link.pdf'));
  const listing = readdirSync(folder).sort();
  const saving = postJson('/api/gesture', { kind: 'saveAs' });
  let dialog = null;
  for (let i = 0; i < 100 && !dialog; i += 1) {
    dialog = JSON.parse((await request({ path: '/api/state', headers: withCookie() })).body).dialog;
    if (!dialog) await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.equal(dialog?.kind, 'saveAs');
  for (const name of ['../escaped.pdf', 'sub/marked.pdf', '/tmp/marked.pdf', '..', '.hidden.pdf',
    'link.pdf', '', 'a\u0001b.pdf', 'x'.repeat(300)]) {
    const res = await postJson('/api/dialog', { id: dialog.id, reply: { name } });
    assert.equal(res.status, 400, JSON.stringify(name));
  }
  assert.equal((await postJson('/api/dialog', { id: dialog.id, reply: { name: 7 } })).status, 400);
  assert.equal((await postJson('/api/dialog', { id: dialog.id, reply: { cancel: true } })).status, 200);
  await saving;
  assert.deepEqual(readdirSync(folder).sort(), listing, 'nothing was written');
});
