// Every request of the page goes through here, so that each carries the tab's secret. The
// address quillmark prints has a token; the page trades it once for a secret of this tab's own,
// kept in sessionStorage (which no other origin, no other port of 127.0.0.1, can read) and sent
// as a header. Nothing is a cookie: a browser would send a cookie to every port of 127.0.0.1.
const HEADER = 'X-Quillmark-Secret';
const KEY = 'quillmark-secret';
const GONE = 'The workbench does not answer; it may have ended.';
export const NO_SECRET = 'Open the address quillmark printed to use this workbench.';

let secret = sessionStorage.getItem(KEY);

// Trades the address's token for the tab's secret and takes the token out of the address bar
// and the history. True when the tab has a secret.
export async function connect() {
  const params = new URLSearchParams(location.search);
  const token = params.get('token');
  if (token !== null) {
    history.replaceState(null, '', '/');
    // A secret this tab kept from an earlier run is of no use once a token was given.
    secret = null;
    sessionStorage.removeItem(KEY);
    try {
      const res = await fetch('/api/session', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ token }),
      });
      if (res.ok) {
        secret = (await res.json()).secret;
        sessionStorage.setItem(KEY, secret);
      }
    } catch {
      // No answer: the check below reports it.
    }
  }
  return Boolean(secret);
}

function call(path, init = {}) {
  return fetch(path, {
    ...init,
    headers: { ...(init.headers || {}), [HEADER]: secret || '' },
    credentials: 'omit',
    cache: 'no-store',
  });
}

// Answers the server's JSON with ok, or the reason it failed as `error`.
export async function post(path, body) {
  try {
    const res = await call(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    const data = await res.json().catch(() => ({ error: `The workbench answered ${res.status}.` }));
    return { ok: res.ok, ...data };
  } catch {
    return { ok: false, error: GONE };
  }
}

export async function getJson(path) {
  const res = await call(path);
  if (!res.ok) throw new Error((await res.json().catch(() => ({}))).error || GONE);
  return res.json();
}

export async function getBlob(path) {
  const res = await call(path);
  if (!res.ok) throw new Error((await res.json().catch(() => ({}))).error || GONE);
  return { blob: await res.blob(), headers: res.headers };
}

// An answer carrying tiles: a 4-byte length, that much JSON, then each tile's PNG in the order
// the JSON lists them. Answers the JSON with its tiles as [{index, version, blob}].
function unpack(bytes) {
  const length = new DataView(bytes).getUint32(0, true);
  const header = JSON.parse(new TextDecoder().decode(new Uint8Array(bytes, 4, length)));
  let at = 4 + length;
  const tiles = header.tiles.map(([index, version, size]) => {
    const blob = new Blob([new Uint8Array(bytes, at, size)], { type: 'image/png' });
    at += size;
    return { index, version, blob };
  });
  return { ...header, tiles };
}

// Tiles of the shown page image (`list`: indices and ascending ranges, "0-11" or "3,7-9"), as
// [{index, version, blob}] with the page, scale and size of the image they belong to; null when
// the page shown has changed meanwhile (the next state says what it is now).
export async function getTiles(page, scale, list) {
  const res = await call(`/api/tiles?page=${page}&scale=${scale}&tiles=${list}`);
  if (res.status === 409) return null;
  if (!res.ok) throw new Error((await res.json().catch(() => ({}))).error || GONE);
  return unpack(await res.arrayBuffer());
}

// A gesture, saying what the canvas shows (`shown`: "PAGE,SCALE,WIDTH,HEIGHT,IMAGE", or null):
// the answer then carries, beside the error and the new state, the tiles the canvas lacks of
// that state (`tiles`, as getTiles answers them), which saves a request after each click.
export async function postGesture(body, shown) {
  try {
    const res = await call('/api/gesture', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...(shown ? { 'X-Quillmark-Shown': shown } : {}) },
      body: JSON.stringify(body),
    });
    if (res.ok && res.headers.get('Content-Type') === 'application/octet-stream') {
      const { error, state, ...tiles } = unpack(await res.arrayBuffer());
      return { ok: true, error, state, tiles };
    }
    const data = await res.json().catch(() => ({ error: `The workbench answered ${res.status}.` }));
    return { ok: res.ok, ...data };
  } catch {
    return { ok: false, error: GONE };
  }
}

// Reads the server's event stream, calling onState with each state's text, until it ends.
async function readStream(onState) {
  const res = await call('/api/events');
  if (!res.ok || !res.body) return;
  const reader = res.body.pipeThrough(new TextDecoderStream()).getReader();
  let buffer = '';
  for (;;) {
    const { value, done } = await reader.read();
    if (done) return;
    buffer += value;
    let end;
    while ((end = buffer.indexOf('\n\n')) >= 0) {
      const event = buffer.slice(0, end);
      buffer = buffer.slice(end + 2);
      const data = event
        .split('\n')
        .filter((line) => line.startsWith('data: '))
        .map((line) => line.slice(6))
        .join('\n');
      if (data) onState(data);
    }
  }
}

// Calls onState with every state the server publishes. The tabs of one workbench share one
// stream: the browser keeps only six connections to a server, which six streams would take,
// so one tab holds the stream and hands each state to the others.
export function follow(onState) {
  let ended = false;
  const channel = new BroadcastChannel('quillmark-states');
  channel.addEventListener('message', (event) => onState(JSON.parse(event.data)));
  const stream = async () => {
    while (!ended) {
      try {
        await readStream((text) => {
          onState(JSON.parse(text));
          channel.postMessage(text);
        });
      } catch {
        // The stream broke off; it is opened again below.
      }
      if (!ended) await new Promise((resolve) => setTimeout(resolve, 1000));
    }
  };
  if (navigator.locks) navigator.locks.request('quillmark-stream', stream);
  else stream();
  return () => {
    ended = true;
    channel.close();
  };
}
