// The workbench page: shows the state the server publishes and sends the person's gestures.
import { connect, follow, getBlob, getJson, NO_SECRET, post, postGesture } from '/api.js';
import { renderWindows } from '/windows.js';
import { PageView } from '/page.js';

export { post };

let shown = { version: -1 };
const $ = (id) => document.getElementById(id);

// Gestures reach the server one after another, in the order the person made them: sent at
// once, keys typed quickly could overtake each other on their way ("2+3=" arriving as "23+=").
// Dialog answers do not wait in this line, since a gesture may be waiting for one. `body` may be
// a function, asked when its turn comes, so that a field's text is read as late as possible; it
// answers null when there is nothing left to send.
let gestures = Promise.resolve();

export function gesture(body) {
  const sent = gestures.then(async () => {
    const wanted = typeof body === 'function' ? body() : body;
    if (!wanted) return { ok: true, error: '' };
    const answered = postGesture(wanted, pageView.shownImage()).then((answer) => {
      if (answer.tiles) pageView.offer(answer.tiles);
      return answer;
    });
    pageView.expect(answered);
    const answer = await answered;
    if (answer.state) apply(answer.state);
    showError(answer.error);
    return answer;
  });
  // A gesture whose answer could not be shown does not stop the ones after it.
  gestures = sent.catch(() => undefined);
  return sent;
}

function showError(text) {
  $('error').textContent = text || '';
}

const pageView = new PageView($('pageView'), $('pageImage'), $('selectionBox'), gesture, post);

// --- the menu bar --------------------------------------------------------------------------
let menusShown = '';
function closeMenus() {
  for (const opener of document.querySelectorAll('#menubar > .menu > button')) {
    opener.setAttribute('aria-expanded', 'false');
    opener.nextElementSibling.hidden = true;
  }
}
document.addEventListener('pointerdown', (event) => {
  if (!event.target.closest('#menubar')) closeMenus();
});
// Escape closes an open menu and gives the keyboard back to its title.
document.addEventListener('keydown', (event) => {
  if (event.key !== 'Escape') return;
  const open = document.querySelector('#menubar button[aria-expanded=true]');
  if (!open) return;
  event.preventDefault();
  closeMenus();
  open.focus();
});
// Ctrl+Z takes back the document's last change, Ctrl+Shift+Z (or Ctrl+Y) makes it again; in a
// text field the keys stay the field's own.
document.addEventListener('keydown', (event) => {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
  const key = event.key.toLowerCase();
  if (key !== 'z' && key !== 'y') return;
  if (event.target.closest?.('input, textarea, select, [contenteditable]')) return;
  if (!shown.view) return;
  event.preventDefault();
  gesture({ kind: key === 'y' || event.shiftKey ? 'redo' : 'undo' });
});
function renderMenus(menus) {
  const json = JSON.stringify(menus);
  if (json === menusShown) return;
  menusShown = json;
  const bar = $('menubar');
  bar.replaceChildren();
  for (const menu of menus) {
    const holder = document.createElement('div');
    holder.className = 'menu';
    const opener = document.createElement('button');
    opener.type = 'button';
    opener.setAttribute('role', 'menuitem');
    opener.setAttribute('aria-haspopup', 'menu');
    opener.setAttribute('aria-expanded', 'false');
    opener.textContent = menu.title;
    const list = document.createElement('div');
    list.setAttribute('role', 'menu');
    list.setAttribute('aria-label', menu.title);
    list.hidden = true;
    for (const item of menu.items) {
      const entry = document.createElement('button');
      entry.type = 'button';
      entry.setAttribute('role', 'menuitem');
      entry.textContent = item.title;
      entry.disabled = !item.enabled;
      entry.addEventListener('click', () => {
        closeMenus();
        gesture({ kind: 'menu', title: item.title });
      });
      list.append(entry);
    }
    opener.addEventListener('click', () => {
      const open = opener.getAttribute('aria-expanded') === 'true';
      closeMenus();
      if (!open) {
        opener.setAttribute('aria-expanded', 'true');
        list.hidden = false;
        list.querySelector('button:not(:disabled)')?.focus();
      }
    });
    holder.append(opener, list);
    bar.append(holder);
  }
}

// --- the toolbar ---------------------------------------------------------------------------
let toolbarShown = '';
function renderToolbar(buttons) {
  const json = JSON.stringify(buttons);
  if (json === toolbarShown) return;
  toolbarShown = json;
  $('toolbar').replaceChildren(
    ...buttons.map((button) => {
      const element = document.createElement('button');
      element.type = 'button';
      element.textContent = button.helpText;
      element.title = button.helpText;
      element.addEventListener('click', () => gesture({ kind: 'button', helpText: button.helpText }));
      return element;
    }),
  );
}

// --- the page bar --------------------------------------------------------------------------
function renderViewBar(state) {
  const documents = $('documents');
  documents.hidden = state.documents.length < 2;
  const names = state.documents.map((d) => d.name).join('\n');
  if (documents.dataset.names !== names) {
    documents.dataset.names = names;
    documents.replaceChildren(
      ...state.documents.map((d, index) => new Option(d.name, String(index))),
    );
  }
  documents.selectedIndex = state.documents.findIndex((d) => d.active);
  showFile(state.documents.find((d) => d.active));
  const view = state.view;
  for (const id of ['first', 'previous', 'next', 'last', 'zoomIn', 'zoomOut', 'save', 'saveAs',
    'download', 'undo', 'redo']) {
    $(id).disabled = !view;
  }
  if (!view) return;
  $('first').disabled = $('previous').disabled = view.page === 0;
  $('next').disabled = $('last').disabled = view.page + 1 >= view.pageCount;
  if (document.activeElement !== $('pageNumber')) $('pageNumber').value = view.page + 1;
  $('pageNumber').max = view.pageCount;
  $('pageCount').textContent = `of ${view.pageCount}`;
  const zoom = $('zoom');
  if (![...zoom.options].some((o) => o.value === String(view.zoom))) {
    zoom.add(new Option(`${view.zoom}%`, String(view.zoom)));
  }
  zoom.value = String(view.zoom);
  // Past the largest zoom the page could not be shown whole.
  for (const option of zoom.options) {
    option.disabled = option.value !== 'fit' && Number(option.value) > view.largestZoom;
  }
  $('zoomIn').disabled = view.zoom >= view.largestZoom;
  $('rotation').textContent = view.rotation ? `Turned ${view.rotation}°` : '';
  $('deleteSelection').disabled = !view.selection;
  $('undo').disabled = !view.canUndo;
  $('redo').disabled = !view.canRedo;
}

// The active document's file and whether it has marks its file lacks, in the bar and the title.
function showFile(active) {
  const name = $('fileName');
  name.textContent = active ? `${active.name}${active.unsaved ? ' •' : ''}` : '';
  name.title = active?.unsaved ? 'Unsaved changes' : '';
  if (active?.unsaved) name.setAttribute('aria-label', `${active.name}, unsaved changes`);
  else name.removeAttribute('aria-label');
  document.title = active
    ? `${active.unsaved ? '• ' : ''}${active.name} – Quillmark workbench`
    : 'Quillmark workbench';
}

// A line the server tells once, such as "Saved NAME": shown until the next one.
let statusNumber = null;
function showStatus(status) {
  if (!status) return;
  const first = statusNumber === null;
  if (status.number === statusNumber) return;
  statusNumber = status.number;
  if (!first) $('status').textContent = status.text;
}

// Closing the tab with marks not yet saved asks first; the marks stay in the workbench either way.
window.addEventListener('beforeunload', (event) => {
  if (!shown.documents?.some((d) => d.unsaved)) return;
  event.preventDefault();
  event.returnValue = '';
});

function wireViewBar() {
  const page = (n) => gesture({ kind: 'showPage', page: n });
  $('first').addEventListener('click', () => page(0));
  $('previous').addEventListener('click', () => page(shown.view.page - 1));
  $('next').addEventListener('click', () => page(shown.view.page + 1));
  $('last').addEventListener('click', () => page(shown.view.pageCount - 1));
  $('pageNumber').addEventListener('change', (event) => page(Number(event.target.value) - 1));
  $('zoomIn').addEventListener('click', () => gesture({ kind: 'zoomStep', direction: 1 }));
  $('zoomOut').addEventListener('click', () => gesture({ kind: 'zoomStep', direction: -1 }));
  $('zoom').addEventListener('change', (event) => {
    let percent = Number(event.target.value);
    if (event.target.value === 'fit') {
      const view = shown.view;
      const pageWidth = (view.width * 100) / view.zoom;
      percent = Math.max(10, Math.floor(((($('pageArea').clientWidth - 40) / pageWidth) * 100)));
      percent = Math.min(percent, view.largestZoom);
    }
    gesture({ kind: 'zoom', percent });
  });
  $('documents').addEventListener('change', (event) =>
    gesture({ kind: 'document', index: Number(event.target.value) }),
  );
  $('deleteSelection').addEventListener('click', () => gesture({ kind: 'deleteSelection' }));
  $('undo').addEventListener('click', () => gesture({ kind: 'undo' }));
  $('redo').addEventListener('click', () => gesture({ kind: 'redo' }));
  $('save').addEventListener('click', () => gesture({ kind: 'save' }));
  $('download').addEventListener('click', download);
  $('saveAs').addEventListener('click', () => gesture({ kind: 'saveAs' }));
  $('quit').addEventListener('click', async () => {
    await post('/api/quit', {});
    stopFollowing();
    document.body.replaceChildren(
      Object.assign(document.createElement('p'), {
        textContent: 'Quillmark has ended. You can close this tab.',
        role: 'status',
      }),
    );
  });
}

// --- alerts and dialogs --------------------------------------------------------------------
let modalShown = '';
function button(text, onClick) {
  const element = document.createElement('button');
  element.type = 'button';
  element.textContent = text;
  element.addEventListener('click', onClick);
  return element;
}

function renderModal(state) {
  const modal = $('modal');
  const alert = state.alerts[0];
  const dialog = state.dialog;
  const key = alert ? `alert ${alert.id}` : dialog ? `dialog ${dialog.id}` : '';
  if (key === modalShown) return;
  modalShown = key;
  modal.hidden = !key;
  modal.replaceChildren();
  if (!key) return;
  const box = document.createElement('div');
  box.className = 'box';
  const text = document.createElement('p');
  text.id = 'modalText';
  box.setAttribute('aria-describedby', 'modalText');
  box.setAttribute('aria-modal', 'true');
  const buttons = document.createElement('div');
  buttons.className = 'buttons';
  let first;
  if (alert) {
    box.setAttribute('role', 'alertdialog');
    box.setAttribute('aria-label', 'Quillmark');
    text.textContent = alert.text;
    first = button('OK', () => post('/api/alert', { id: alert.id }).then(refresh));
    buttons.append(first);
    box.append(text, buttons);
  } else if (dialog.kind === 'confirm') {
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-label', 'Quillmark');
    text.textContent = dialog.text;
    const answer = (yes) => post('/api/dialog', { id: dialog.id, reply: { yes } }).then(refresh);
    first = button('Yes', () => answer(true));
    buttons.append(first, button('No', () => answer(false)));
    box.append(text, buttons);
  } else {
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-label', 'Save As');
    text.textContent = dialog.text;
    const label = document.createElement('label');
    label.textContent = 'File name ';
    const name = document.createElement('input');
    name.type = 'text';
    name.value = (shown.documents.find((d) => d.active)?.name || 'copy.pdf').replace(
      /(\.pdf)?$/i,
      '-marked.pdf',
    );
    // Wide enough for the whole name.
    name.size = Math.max(24, name.value.length + 2);
    label.append(name);
    const refusal = document.createElement('p');
    refusal.className = 'refusal';
    refusal.setAttribute('role', 'status');
    // A name given without ".pdf" gets it.
    const chosen = () => {
      const typed = name.value.trim();
      return typed && !/\.pdf$/i.test(typed) ? `${typed}.pdf` : typed;
    };
    const send = async (reply) => {
      const answer = await post('/api/dialog', { id: dialog.id, reply });
      if (!answer.ok) refusal.textContent = answer.error;
      else refresh();
    };
    name.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') send({ name: chosen() });
    });
    first = name;
    buttons.append(
      button('Save', () => send({ name: chosen() })),
      button('Cancel', () => send({ cancel: true })),
    );
    box.append(text, label, refusal, buttons);
  }
  modal.append(box);
  first.focus();
}

// --- new palettes --------------------------------------------------------------------------
// A palette that opens over the page goes beside it when the desk has room there, so that it
// covers none of the page's figures.
function placeBesidePage(window) {
  if (!window.styles.includes('toolwindow')) return;
  const desk = $('desk').getBoundingClientRect();
  const sheet = $('pageView').getBoundingClientRect();
  const pageLeft = sheet.left - desk.left;
  const pageRight = sheet.right - desk.left;
  const { left, top, right, bottom } = window.rect;
  const width = right - left;
  const height = bottom - top;
  const margin = 12;
  if (right <= pageLeft || left >= pageRight) return;
  let to;
  if (desk.width - pageRight - margin >= width) to = pageRight + margin;
  else if (pageLeft - margin >= width) to = pageLeft - margin - width;
  else return;
  // Palettes placed there one after another step down, so that each caption stays in view.
  let below = Math.max(0, Math.min(top, desk.height - height));
  const others = shown.windows.filter((w) => w.handle !== window.handle && w.visible);
  while (others.some((w) => Math.abs(w.rect.left - to) < 8 && Math.abs(w.rect.top - below) < 8)) {
    below += window.clientTop || 24;
  }
  gesture({ kind: 'move', window: window.handle, left: Math.round(to), top: Math.round(below) });
}

// --- the whole -----------------------------------------------------------------------------
// A state arrives twice, as the answer to a gesture and on the event stream: whichever comes
// first is shown, and nothing older than what is shown.
function apply(state) {
  if (state.version <= shown.version) return;
  const first = shown.version < 0;
  shown = state;
  $('desk').dataset.version = String(state.version);
  renderMenus(state.menus);
  renderToolbar(state.toolbar);
  renderViewBar(state);
  // While the host waits on the person or is busy, a gesture's answer may be long in coming.
  pageView.show(state.view, Boolean(state.dialog || state.status));
  renderWindows($('windows'), state.windows, gesture, state.version,
    first ? undefined : placeBesidePage);
  renderModal(state);
  // What the host is busy with while the page waits, as the host words it.
  $('busy').textContent = state.status || '';
  showStatus(state.told);
  if (first && state.error) showError(state.error);
}

async function refresh() {
  try {
    apply(await getJson('/api/state'));
  } catch (error) {
    showError(error.message);
  }
}

// The file as last saved, fetched with the tab's secret and handed to the browser to keep.
async function download() {
  try {
    const { blob } = await getBlob('/api/download');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = shown.documents?.find((d) => d.active)?.name || 'document.pdf';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  } catch (error) {
    showError(error.message);
  }
}

let stopFollowing = () => {};

async function start() {
  wireViewBar();
  if (!(await connect())) {
    document.body.replaceChildren(
      Object.assign(document.createElement('p'), { textContent: NO_SECRET, role: 'alert' }),
    );
    return;
  }
  const ratio = Math.min(4, Math.max(1, Math.round(window.devicePixelRatio || 1)));
  await gesture({ kind: 'pixelRatio', ratio });
  stopFollowing = follow(apply);
}

start();
