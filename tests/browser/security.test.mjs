// The running server against requests that other programs and web sites could send: each is
// refused and nothing is written.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { existsSync, readdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ended, openWorkbench, scratch, writeSample } from './support.mjs';

let workbench;
let folder;
let secret;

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
        const chunks = [];
        res.on('data', (chunk) => chunks.push(chunk));
        res.on('end', () => {
          const raw = Buffer.concat(chunks);
          resolve({ status: res.statusCode, headers: res.headers, body: raw.toString(), raw });
        });
      },
    );
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

// What the workbench's own page sends with a change.
const fromPage = () => ({ Origin: `http://127.0.0.1:${workbench.port}`, 'Sec-Fetch-Site': 'same-origin' });
const withSecret = (headers = {}) => ({ 'X-Quillmark-Secret': secret, ...headers });

function postJson(path, value, headers = {}) {
  return request({
    method: 'POST', path, body: JSON.stringify(value),
    headers: withSecret({ 'Content-Type': 'application/json', ...fromPage(), ...headers }),
  });
}

function exchange(token, headers = fromPage()) {
  return request({
    method: 'POST', path: '/api/session', body: JSON.stringify({ token }),
    headers: { 'Content-Type': 'application/json', ...headers },
  });
}

before(async () => {
  folder = scratch('security');
  writeSample(folder);
  workbench = await openWorkbench([join(folder, 'sample-workpaper.pdf')]);
  const first = await exchange(workbench.token);
  assert.equal(first.status, 200);
  assert.equal(first.headers['set-cookie'], undefined, 'no cookie: every port of the host would get it');
  secret = JSON.parse(first.body).secret;
  assert.match(secret, /^[0-9a-f]{32}$/);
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

test('the token is at least 128 bits, buys a secret per tab and a wrong one buys nothing', async () => {
  assert.ok(workbench.token.length >= 32);
  const wrong = workbench.token.replace(/.$/, (c) => (c === '0' ? '1' : '0'));
  for (const token of [wrong, '', secret]) {
    assert.equal((await exchange(token)).status, 403, JSON.stringify(token));
  }
  assert.equal((await exchange(workbench.token, {})).status, 403, 'not from the page: no Origin');
  const another = JSON.parse((await exchange(workbench.token)).body).secret;
  assert.notEqual(another, secret);
  assert.equal((await request({ path: '/api/state', headers: { 'X-Quillmark-Secret': another } })).status, 200);
  assert.equal((await request({ path: '/api/state', headers: { 'X-Quillmark-Secret': workbench.token } })).status,
    403, 'the token itself opens nothing but the trade');
});

test('requests that are not from the page are refused', async () => {
  const cases = [
    ['a rebound host name', { path: '/api/state', headers: withSecret({ Host: `evil.example:${workbench.port}` }) }],
    ['another port in Host', { path: '/api/state', headers: withSecret({ Host: '127.0.0.1:1' }) }],
    ['a rebound host name for the page', { path: '/', headers: { Host: `evil.example:${workbench.port}` } }],
    ['no secret', { path: '/api/state' }],
    ['no secret for the image', { path: '/api/tiles?page=0&scale=100&tiles=0' }],
    ['no secret for the events', { path: '/api/events' }],
    ['a wrong secret', { path: '/api/state', headers: { 'X-Quillmark-Secret': '00' } }],
    ['the secret as a cookie', { path: '/api/state', headers: { Cookie: `quillmark_token=${secret}` } }],
    ['the secret in the address', { path: `/api/state?secret=${secret}` }],
  ];
  for (const [what, options] of cases) {
    assert.equal((await request(options)).status, 403, what);
  }
  assert.equal((await request({ path: '/api/download' })).status, 403, 'no secret, no document');
  const download = await request({ path: '/api/download', headers: withSecret() });
  assert.equal(download.status, 200);
  assert.equal(download.headers['content-disposition'],
    'attachment; filename="sample-workpaper.pdf"; filename*=UTF-8\'\'sample-workpaper.pdf');
  assert.ok(download.body.startsWith('%PDF-'));
  // The page's files are anyone's: they hold nothing secret.
  const page = await request({ path: '/' });
  assert.equal(page.status, 200);
  assert.ok(!page.body.includes(workbench.token));
  assert.match(page.headers['content-security-policy'], /script-src 'self'/);
  assert.equal(page.headers['access-control-allow-origin'], undefined);
});

test('tiles need the secret, every parameter is checked and only the page shown is served', async () => {
  const { view } = JSON.parse((await request({ path: '/api/state', headers: withSecret() })).body);
  const { page, scale, versions } = view.tiles;
  const all = `/api/tiles?page=${page}&scale=${scale}&tiles=0-${versions.length - 1}`;
  assert.equal((await request({ path: all })).status, 403, 'no secret');
  assert.equal((await request({ path: all, headers: { 'X-Quillmark-Secret': '00' } })).status, 403);
  const answer = await request({ path: all, headers: withSecret() });
  assert.equal(answer.status, 200);
  assert.equal(answer.headers['content-type'], 'application/octet-stream');
  const cases = [
    ['no tiles', `page=${page}&scale=${scale}`, 400],
    ['a tile past the last', `page=${page}&scale=${scale}&tiles=${versions.length}`, 400],
    ['a range past the last', `page=${page}&scale=${scale}&tiles=0-${versions.length}`, 400],
    ['a negative page', `page=-1&scale=${scale}&tiles=0`, 400],
    ['a page that is no number', `page=one&scale=${scale}&tiles=0`, 400],
    ['two pages', `page=${page}&page=${page + 1}&scale=${scale}&tiles=0`, 400],
    ['a scale out of range', `page=${page}&scale=0&tiles=0`, 400],
    ['a huge scale', `page=${page}&scale=99999999999999&tiles=0`, 400],
    ['tiles going back', `page=${page}&scale=${scale}&tiles=2,1`, 400],
    ['an unknown part', `page=${page}&scale=${scale}&tiles=0&document=1`, 400],
    // Nothing is drawn on request: another page or scale than the one shown is not there.
    ['another page than the one shown', `page=${page + 1}&scale=${scale}&tiles=0`, 409],
    ['another scale than the one shown', `page=${page}&scale=${scale * 2}&tiles=0`, 409],
  ];
  for (const [what, query, status] of cases) {
    const res = await request({ path: `/api/tiles?${query}`, headers: withSecret() });
    assert.equal(res.status, status, what);
    assert.ok(JSON.parse(res.body).error, what);
  }
});

test('a gesture that says what the canvas shows gets the tiles it lacks, and nothing else is taken', async () => {
  const state = () => request({ path: '/api/state', headers: withSecret() }).then((r) => JSON.parse(r.body));
  const before = await state();
  const { page, scale, width, height, versions } = before.view.tiles;
  const canvas = (image) => `${page},${scale},${width},${height},${image}`;
  const gesture = { kind: 'menu', title: 'Tickmark Palette' };
  const cases = [
    ['four numbers', `${page},${scale},${width},${height}`],
    ['a negative image', canvas(-1)],
    ['an image that is no number', canvas('x')],
    ['a space inside', `${page}, ${scale},${width},${height},1`],
    ['a page out of range', `8388607,${scale},${width},${height},1`],
    ['a zero width', `${page},${scale},0,${height},1`],
    ['said twice', [canvas(1), canvas(1)]],
  ];
  for (const [what, shown] of cases) {
    const res = await postJson('/api/gesture', gesture, { 'X-Quillmark-Shown': shown });
    assert.equal(res.status, 400, what);
    assert.ok(JSON.parse(res.body).error, what);
  }
  assert.deepEqual((await state()).windows, before.windows, 'no refused gesture ran');

  // A tile's PNGs follow the answer's JSON, as /api/tiles sends them.
  const tilesOf = (res) => {
    assert.equal(res.status, 200);
    assert.equal(res.headers['content-type'], 'application/octet-stream');
    const length = res.raw.readUInt32LE(0);
    const header = JSON.parse(res.raw.subarray(4, 4 + length).toString());
    assert.equal(header.state.view.tiles.page, page);
    assert.equal(res.raw.length, 4 + length + header.tiles.reduce((sum, t) => sum + t[2], 0));
    return header.tiles.map(([index]) => index);
  };
  const newest = Math.max(...versions);
  const zoom = { kind: 'zoom', percent: before.view.zoom };
  assert.deepEqual(tilesOf(await postJson('/api/gesture', zoom, { 'X-Quillmark-Shown': canvas(newest) })),
    [], 'a canvas that has them all lacks none');
  assert.deepEqual(tilesOf(await postJson('/api/gesture', zoom, { 'X-Quillmark-Shown': canvas(0) })),
    versions.map((_, index) => index), 'a canvas of an image before the first lacks them all');
  assert.deepEqual(
    tilesOf(await postJson('/api/gesture', zoom, { 'X-Quillmark-Shown': `${page + 1},${scale},${width},${height},${newest}` })),
    versions.map((_, index) => index), 'a canvas of another page lacks them all');
  const plain = await postJson('/api/gesture', zoom);
  assert.equal(plain.headers['content-type'], 'application/json', 'without it, the answer is JSON');
});

test('changes from another origin, as a form, or too big are refused and change nothing', async () => {
  const before = JSON.parse((await request({ path: '/api/state', headers: withSecret() })).body);
  const gesture = JSON.stringify({ kind: 'menu', title: 'Tickmark Palette' });
  const json = { 'Content-Type': 'application/json' };
  const own = `http://127.0.0.1:${workbench.port}`;
  const cases = [
    ['another origin', { ...json, Origin: 'http://evil.example' }, 403],
    ['another port', { ...json, Origin: 'http://127.0.0.1:1' }, 403],
    ['no Origin', json, 403],
    ['no Origin but same-origin', { ...json, 'Sec-Fetch-Site': 'same-origin' }, 403],
    ['another port of the host', { ...json, Origin: own, 'Sec-Fetch-Site': 'same-site' }, 403],
    ['another site', { ...json, Origin: own, 'Sec-Fetch-Site': 'cross-site' }, 403],
    ['a form', { ...fromPage(), 'Content-Type': 'application/x-www-form-urlencoded' }, 415],
    ['plain text', { ...fromPage(), 'Content-Type': 'text/plain' }, 415],
    ['no secret', { ...json, ...fromPage(), 'X-Quillmark-Secret': '' }, 403],
  ];
  for (const [what, headers, status] of cases) {
    const res = await request({ method: 'POST', path: '/api/gesture', body: gesture, headers: withSecret(headers) });
    assert.equal(res.status, status, what);
    assert.equal(res.headers['access-control-allow-origin'], undefined, what);
  }
  const preflight = await request({ method: 'OPTIONS', path: '/api/state',
    headers: { Origin: 'http://127.0.0.1:1', 'Access-Control-Request-Headers': 'x-quillmark-secret' } });
  assert.equal(preflight.status, 405, 'no CORS: another origin cannot send the header');
  assert.equal(preflight.headers['access-control-allow-headers'], undefined);
  const huge = JSON.stringify({ kind: 'type', window: 1, id: 1, text: 'x'.repeat(100000) });
  assert.equal((await request({ method: 'POST', path: '/api/gesture', body: huge,
    headers: withSecret({ ...json, ...fromPage() }) })).status, 413);
  assert.equal((await request({ method: 'POST', path: '/api/gesture', body: gesture, chunked: true,
    headers: withSecret({ ...json, ...fromPage() }) })).status, 411);
  const after = JSON.parse((await request({ path: '/api/state', headers: withSecret() })).body);
  assert.deepEqual(after.windows, before.windows, 'no palette was opened');
});

test('Save As takes only a bare, visible, new or plain file name in the folder', async () => {
  writeFileSync(join(folder, 'target.txt'), 'elsewhere');
  symlinkSync(join(folder, 'target.txt'), join(folder, 'link.pdf'));
  const listing = readdirSync(folder).sort();
  const saving = postJson('/api/gesture', { kind: 'saveAs' });
  let dialog = null;
  for (let i = 0; i < 100 && !dialog; i += 1) {
    dialog = JSON.parse((await request({ path: '/api/state', headers: withSecret() })).body).dialog;
    if (!dialog) await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.equal(dialog?.kind, 'saveAs');
  for (const name of ['../escaped.pdf', 'sub/marked.pdf', '/tmp/marked.pdf', '..', '.hidden.pdf',
    'link.pdf', '', 'a\u0001b.pdf', 'a\u0085b.pdf', 'a\u202efdp.exe', 'x'.repeat(300)]) {
    const res = await postJson('/api/dialog', { id: dialog.id, reply: { name } });
    assert.equal(res.status, 400, JSON.stringify(name));
    // A cancel that carries a name is refused too: a reply is taken as one thing or not at all.
    const cancelled = await postJson('/api/dialog', { id: dialog.id, reply: { cancel: true, name } });
    assert.equal(cancelled.status, 400, `cancel with ${JSON.stringify(name)}`);
  }
  assert.equal((await postJson('/api/dialog', { id: dialog.id, reply: { name: 7 } })).status, 400);
  assert.equal((await postJson('/api/dialog', { id: dialog.id, reply: { cancel: true } })).status, 200);
  await saving;
  assert.deepEqual(readdirSync(folder).sort(), listing, 'nothing was written');
  assert.ok(!existsSync(join(folder, '..', 'escaped.pdf')), 'nothing was written beside the folder');
});
