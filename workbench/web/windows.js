// Every top-level window of the window system, drawn from its snapshot: floating windows with
// caption and close box in the snapshot's z-order, and their controls as real HTML controls.
// Nothing here knows any particular window: a new palette appears as it is described.
import { keepingSelection, mayOverwrite, onEditSettled, pressedAtOnce, wireEdit } from '/edits.js';

const shownWindows = new Map(); // handle -> { element, active }

const KEYS = { Enter: 0x0d, Escape: 0x1b, Backspace: 0x08, Delete: 0x2e, ' ': 0x20 };
const PUNCTUATION = {
  ';': [0xba, false], ':': [0xba, true], '=': [0xbb, false], '+': [0xbb, true],
  ',': [0xbc, false], '<': [0xbc, true], '-': [0xbd, false], _: [0xbd, true],
  '.': [0xbe, false], '>': [0xbe, true], '/': [0xbf, false], '?': [0xbf, true],
  '`': [0xc0, false], '~': [0xc0, true], '[': [0xdb, false], '{': [0xdb, true],
  '\\': [0xdc, false], '|': [0xdc, true], ']': [0xdd, false], '}': [0xdd, true],
  "'": [0xde, false], '"': [0xde, true],
};
const SHIFTED_DIGITS = ')!@#$%^&*(';

// The virtual key and Shift state that type `key` on a US keyboard.
export function virtualKey(key) {
  if (key in KEYS) return [KEYS[key], false];
  if (key.length !== 1) return null;
  if (/[a-z]/.test(key)) return [key.toUpperCase().charCodeAt(0), false];
  if (/[A-Z]/.test(key)) return [key.charCodeAt(0), true];
  if (/[0-9]/.test(key)) return [key.charCodeAt(0), false];
  const shiftedDigit = SHIFTED_DIGITS.indexOf(key);
  if (shiftedDigit >= 0) return [0x30 + shiftedDigit, true];
  return PUNCTUATION[key] || null;
}

const shownText = (text) => text.replace(/&(.)/g, '$1');
const px = (value) => `${value}px`;

function place(element, rect) {
  Object.assign(element.style, {
    left: px(rect.left),
    top: px(rect.top),
    width: px(rect.right - rect.left),
    height: px(rect.bottom - rect.top),
  });
}

function applyFont(element, font) {
  if (!font) return;
  element.style.fontFamily = `"${font.face}", system-ui, sans-serif`;
  element.style.fontSize = px(Math.max(8, Math.abs(font.height) || 12));
  element.style.fontWeight = String(font.weight || 400);
  element.style.fontStyle = font.italic ? 'italic' : 'normal';
}

// Paints recorded drawing operations, in pixels of the control's own area; a canvas is painted
// again only when what it shows changed.
function paint(canvas, ops, width, height) {
  const ratio = window.devicePixelRatio || 1;
  const painting = `${ratio} ${width} ${height} ${JSON.stringify(ops)}`;
  if (canvas.painting === painting) return;
  canvas.painting = painting;
  canvas.width = Math.max(1, Math.round(width * ratio));
  canvas.height = Math.max(1, Math.round(height * ratio));
  const g = canvas.getContext('2d');
  g.scale(ratio, ratio);
  for (const op of ops) {
    const r = op.rect;
    const w = r.right - r.left;
    const h = r.bottom - r.top;
    if (op.op === 'fillRect') {
      g.fillStyle = op.colour;
      g.fillRect(r.left, r.top, w, h);
    } else if (op.op === 'rectangle') {
      if (op.fill) {
        g.fillStyle = op.fill;
        g.fillRect(r.left, r.top, w, h);
      }
      if (op.outline && op.outlineWidth > 0) {
        g.strokeStyle = op.outline;
        g.lineWidth = op.outlineWidth;
        g.strokeRect(r.left + op.outlineWidth / 2, r.top + op.outlineWidth / 2,
          w - op.outlineWidth, h - op.outlineWidth);
      }
    } else if (op.op === 'text') {
      if (!op.transparent) {
        g.fillStyle = op.background;
        g.fillRect(r.left, r.top, w, h);
      }
      const font = op.font || { height: -12, weight: 400, face: 'sans-serif' };
      g.font = `${font.italic ? 'italic ' : ''}${font.weight || 400} ${Math.abs(font.height) || 12}px "${font.face}", system-ui, sans-serif`;
      g.fillStyle = op.colour;
      g.textAlign = op.align;
      g.textBaseline = op.verticalCenter ? 'middle' : 'top';
      const x = op.align === 'center' ? r.left + w / 2 : op.align === 'right' ? r.right : r.left;
      const y = op.verticalCenter ? r.top + h / 2 : r.top;
      g.save();
      g.beginPath();
      g.rect(r.left, r.top, w, h);
      g.clip();
      g.fillText(shownText(op.text), x, y);
      g.restore();
    } else if (op.op === 'focusRect') {
      g.setLineDash([1, 1]);
      g.strokeStyle = '#000';
      g.strokeRect(r.left + 0.5, r.top + 0.5, w - 1, h - 1);
      g.setLineDash([]);
    }
  }
}

function colours(element, child) {
  const c = child.colours;
  if (!c) return;
  element.style.color = c.text;
  element.style.backgroundColor = c.transparent ? 'transparent' : c.brush || c.background;
}

// The window system names every control, as scripts know it; the page only shows the name.
function named(element, child) {
  if (child.name) element.setAttribute('aria-label', child.name);
  else element.removeAttribute('aria-label');
}

// Builds or updates the element of one control; `send` takes the gesture.
function control(existing, child, window, send, version) {
  const styles = new Set(child.styles);
  const buttonKind = ['checkbox', 'autocheckbox', 'radio', 'autoradio', 'ownerdraw', 'push', 'defpush']
    .find((s) => styles.has(s)) || 'push';
  const shape = child.kind === 'button' ? `button ${buttonKind}` : child.kind;
  let element = existing;
  if (!element || element.dataset.shape !== shape) {
    element = make(child, shape, buttonKind, window, send);
    element.dataset.shape = shape;
  }
  element.className = `control ${shape}${styles.has('border') ? ' border' : ''}`;
  place(element, child.rect);
  element.hidden = !child.visible;
  applyFont(element, child.font);
  colours(element, child);
  const text = shownText(child.text);
  if (child.kind === 'static') {
    element.textContent = text;
    element.style.textAlign = styles.has('center') ? 'center' : styles.has('right') ? 'right' : 'left';
  } else if (child.kind === 'edit') {
    if (mayOverwrite(element, version)) {
      keepingSelection(element, child.text.replace(/\r\n/g, '\n'));
    }
    element.readOnly = styles.has('readonly');
    element.disabled = !child.enabled;
    element.style.textAlign = styles.has('right') ? 'right' : styles.has('center') ? 'center' : 'left';
    named(element, child);
  } else if (child.kind === 'listbox') {
    named(element, child);
    const items = JSON.stringify(child.items);
    if (element.dataset.items !== items) {
      element.dataset.items = items;
      element.replaceChildren(...child.items.map((item) => {
        const li = document.createElement('li');
        li.setAttribute('role', 'option');
        li.textContent = item;
        return li;
      }));
      element.scrollTop = element.scrollHeight;
    }
  } else if (child.kind === 'button') {
    const input = element.querySelector('input');
    if (input) {
      if (mayOverwrite(input, version)) input.checked = child.checked;
      input.disabled = !child.enabled;
      element.querySelector('span').textContent = text;
    } else {
      element.disabled = !child.enabled;
      element.setAttribute('aria-pressed', child.pressed ? 'true' : 'false');
      if (buttonKind === 'ownerdraw') {
        named(element, child);
        paint(element.firstChild, child.painting, child.rect.right - child.rect.left,
          child.rect.bottom - child.rect.top);
      } else {
        element.textContent = text;
      }
    }
  } else {
    renderChildren(element, child.children, window, send, version);
  }
  return element;
}

function make(child, shape, buttonKind, window, send) {
  const target = { window: window.handle, id: child.id };
  let element;
  if (child.kind === 'static') {
    element = document.createElement('div');
  } else if (child.kind === 'edit') {
    element = document.createElement(child.styles.includes('multiline') ? 'textarea' : 'input');
    if (element.type !== 'textarea') element.type = 'text';
    if (child.styles.includes('multiline') && child.styles.includes('wantreturn')) {
      element.dataset.wantsReturn = 'yes';
    }
    wireEdit(element, target, send, { uppercase: child.styles.includes('uppercase') });
  } else if (child.kind === 'listbox') {
    element = document.createElement('ul');
    element.setAttribute('role', 'listbox');
  } else if (child.kind === 'button' && (buttonKind.includes('check') || buttonKind.includes('radio'))) {
    element = document.createElement('label');
    const input = document.createElement('input');
    input.type = buttonKind.includes('radio') ? 'radio' : 'checkbox';
    // An automatic check box or radio button shows its change at once; the window system's
    // answer then has the last word. Any other waits for the answer.
    input.addEventListener('click', (event) => {
      if (buttonKind.startsWith('auto')) {
        pressedAtOnce(input, send(() => ({ kind: 'press', ...target })));
      } else {
        event.preventDefault();
        send({ kind: 'press', ...target });
      }
    });
    element.append(input, document.createElement('span'));
    element.classList.add('check');
  } else if (child.kind === 'button') {
    element = document.createElement('button');
    element.type = 'button';
    if (buttonKind === 'ownerdraw') element.append(document.createElement('canvas'));
    element.addEventListener('click', () => send({ kind: 'press', ...target }));
  } else {
    element = document.createElement('div');
  }
  element.dataset.handle = String(child.handle);
  return element;
}

function renderChildren(container, children, window, send, version) {
  const old = new Map([...container.children].map((e) => [e.dataset.handle, e]));
  const keep = [];
  for (const child of children) {
    const element = control(old.get(String(child.handle)), child, window, send, version);
    keep.push(element);
  }
  const current = [...container.children].filter((e) => e.dataset.handle);
  if (current.length !== keep.length || current.some((e, i) => e !== keep[i])) {
    for (const e of current) if (!keep.includes(e)) e.remove();
    for (const e of keep) if (e.parentNode !== container) container.append(e);
  }
}

function makeWindow(window, send) {
  const element = document.createElement('section');
  element.className = 'window';
  element.tabIndex = -1;
  element.setAttribute('role', 'dialog');
  const caption = document.createElement('div');
  caption.className = 'caption';
  const title = document.createElement('h2');
  const close = document.createElement('button');
  close.type = 'button';
  close.textContent = '×';
  close.setAttribute('aria-label', 'Close');
  caption.append(title, close);
  const client = document.createElement('div');
  client.className = 'client';
  const background = document.createElement('canvas');
  background.className = 'background';
  client.append(background);
  element.append(caption, client);
  const handle = () => Number(element.dataset.handle);

  close.addEventListener('click', () => send({ kind: 'close', window: handle() }));
  caption.addEventListener('pointerdown', (event) => {
    if (event.target === close || event.button !== 0) return;
    caption.setPointerCapture(event.pointerId);
    element.dataset.dragging = 'yes';
    const start = { x: event.clientX, y: event.clientY,
      left: parseInt(element.style.left, 10), top: parseInt(element.style.top, 10) };
    const move = (e) => {
      element.style.left = px(start.left + e.clientX - start.x);
      element.style.top = px(start.top + e.clientY - start.y);
    };
    const up = (e) => {
      caption.removeEventListener('pointermove', move);
      caption.removeEventListener('pointerup', up);
      element.dataset.dragging = '';
      send({ kind: 'move', window: handle(), left: start.left + e.clientX - start.x,
        top: start.top + e.clientY - start.y });
    };
    caption.addEventListener('pointermove', move);
    caption.addEventListener('pointerup', up);
  });
  // Keys go to the window system, except what a text field types itself.
  element.addEventListener('keydown', (event) => {
    const typing = event.target.matches('input[type=text]:not([readonly]), textarea:not([readonly])');
    if (event.key === 'Tab' || event.ctrlKey || event.altKey || event.metaKey) return;
    if (typing && event.key !== 'Enter' && event.key !== 'Escape') return;
    // A field that keeps line breaks types Enter itself, in its text where the caret is.
    if (typing && event.key === 'Enter' && event.target.dataset.wantsReturn === 'yes') return;
    const key = virtualKey(event.key);
    if (!key) return;
    event.preventDefault();
    send({ kind: 'key', window: handle(), key: key[0], shift: key[1] });
  });
  return element;
}

let lastShown = null;
// A field whose edits the server has all answered shows what the last state says of it.
onEditSettled(() => lastShown && renderWindows(...lastShown));

// `onNewWindow`, when given, is told of each window that appears.
export function renderWindows(container, windows, send, version, onNewWindow) {
  lastShown = [container, windows, send, version];
  const seen = new Set();
  windows.filter((w) => w.visible).forEach((window, index) => {
    let entry = shownWindows.get(window.handle);
    if (!entry) {
      entry = { element: makeWindow(window, send), active: false };
      shownWindows.set(window.handle, entry);
      container.append(entry.element);
      onNewWindow?.(window);
    }
    seen.add(window.handle);
    const element = entry.element;
    element.dataset.handle = String(window.handle);
    element.setAttribute('aria-label', window.title);
    element.querySelector('h2').textContent = window.title;
    element.querySelector('.caption button').hidden = !window.styles.includes('sysmenu');
    element.classList.toggle('active', window.active);
    element.style.zIndex = String(10000 - index);
    if (element.dataset.dragging !== 'yes') place(element, window.rect);
    const caption = element.querySelector('.caption');
    caption.style.height = px(window.clientTop);
    const client = element.querySelector('.client');
    Object.assign(client.style, {
      position: 'absolute', left: px(window.clientLeft), top: px(window.clientTop),
      width: px(window.clientWidth), height: px(window.clientHeight),
    });
    const background = client.querySelector('canvas.background');
    Object.assign(background.style, { position: 'absolute', inset: '0', width: '100%', height: '100%' });
    paint(background, window.background, window.clientWidth, window.clientHeight);
    renderChildren(client, window.children, window, send, version);
    // A window that has just become active takes the keyboard, as on a desktop.
    if (window.active && !entry.active && !element.contains(document.activeElement)) {
      element.focus();
    }
    entry.active = window.active;
  });
  for (const [handle, entry] of shownWindows) {
    if (!seen.has(handle)) {
      entry.element.remove();
      shownWindows.delete(handle);
    }
  }
}
