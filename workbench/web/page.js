// The page view: the page image at the view's size, the host's cursor over it, and the mouse
// gestures on it in device pixels of the page view.
import { getBlob } from '/api.js';

const CURSORS = { cross: 'crosshair', no: 'not-allowed', arrow: 'default', host: 'auto' };

export class PageView {
  constructor(element, image, selectionBox, gesture, post) {
    this.element = element;
    this.image = image;
    this.selectionBox = selectionBox;
    this.gesture = gesture;
    this.post = post;
    this.imageVersion = -1;
    this.press = null;
    this.cursorBusy = false;
    this.cursorWanted = null;
    this.wire();
  }

  at(event) {
    return { x: Math.round(event.offsetX), y: Math.round(event.offsetY) };
  }

  wire() {
    const element = this.element;
    element.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      element.focus({ preventScroll: true });
      element.setPointerCapture(event.pointerId);
      this.press = this.at(event);
    });
    element.addEventListener('pointerup', (event) => {
      if (event.button !== 0 || !this.press) return;
      const press = this.press;
      this.press = null;
      this.gesture({ kind: 'pageMouse', press, release: this.at(event) });
    });
    element.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      this.gesture({ kind: 'pageRightClick', at: this.at(event) });
    });
    element.addEventListener('pointermove', (event) => this.askCursor(this.at(event)));
    element.addEventListener('keydown', (event) => {
      if (event.key === 'Delete' || event.key === 'Backspace') {
        event.preventDefault();
        this.gesture({ kind: 'deleteSelection' });
      }
    });
  }

  // One question at a time: a quick mouse asks again only for where it ended up.
  async askCursor(point) {
    this.cursorWanted = point;
    if (this.cursorBusy) return;
    this.cursorBusy = true;
    while (this.cursorWanted) {
      const asked = this.cursorWanted;
      this.cursorWanted = null;
      const answer = await this.post('/api/cursor', asked);
      if (answer.cursor) {
        this.element.dataset.cursor = answer.cursor;
        this.element.style.cursor = CURSORS[answer.cursor] || 'auto';
      }
    }
    this.cursorBusy = false;
  }

  show(view) {
    this.element.hidden = !view;
    if (!view) return;
    this.element.style.width = `${view.width}px`;
    this.element.style.height = `${view.height}px`;
    this.element.setAttribute('aria-label', `Page ${view.page + 1}`);
    const version = view.image;
    if (version !== this.imageVersion) {
      this.imageVersion = version;
      // Fetched with the tab's secret; shown from memory, the last image let go.
      getBlob(`/api/page.png?v=${version}`)
        .then(async ({ blob }) => {
          const url = URL.createObjectURL(blob);
          const next = new Image();
          next.src = url;
          await next.decode();
          if (this.imageVersion !== version) {
            URL.revokeObjectURL(url);
            return;
          }
          const old = this.image.src;
          this.image.src = url;
          if (old.startsWith('blob:')) URL.revokeObjectURL(old);
          this.element.dataset.imageVersion = String(version);
        })
        .catch(() => {});
    }
    const box = view.selection;
    this.selectionBox.hidden = !box;
    if (box) {
      Object.assign(this.selectionBox.style, {
        left: `${box.left - 2}px`,
        top: `${box.top - 2}px`,
        width: `${box.right - box.left + 4}px`,
        height: `${box.bottom - box.top + 4}px`,
      });
    }
  }
}
