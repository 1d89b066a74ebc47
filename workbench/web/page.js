// The page view: the page image at the view's size, the host's cursor over it, and the mouse
// gestures on it in device pixels of the page view. The image is composed on a canvas from
// tiles; after a change only the tiles whose numbers grew are fetched, all in one request (or
// taken from the gesture's answer, which brings them), and drawn together once all are decoded,
// so the page never shows half a change.
import { getTiles } from '/api.js';

// The host's "no" cursor is the eraser's: a browser's not-allowed would read as forbidden.
const CURSORS = {
  cross: 'crosshair', no: 'url(/eraser.svg) 3 21, cell', arrow: 'default', host: 'auto',
};
// A press and release further apart than this are a drag, as the tools count them.
const DRAG_SLACK = 3;

// Ascending tile indices as the server takes them: "0-11", "3,7-9".
function ranges(indices) {
  const parts = [];
  for (let i = 0; i < indices.length;) {
    let j = i;
    while (j + 1 < indices.length && indices[j + 1] === indices[j] + 1) j += 1;
    parts.push(i === j ? `${indices[i]}` : `${indices[i]}-${indices[j]}`);
    i = j + 1;
  }
  return parts.join(',');
}

export class PageView {
  constructor(element, canvas, selectionBox, gesture, post) {
    this.element = element;
    this.canvas = canvas;
    // What the canvas shows: the grid of the image, and each tile's number.
    this.grid = null;
    this.shown = [];
    // The newest image all of whose tiles the canvas shows, and tiles a gesture's answer brought.
    this.complete = -1;
    this.offered = null;
    this.due = null;
    this.hostWaits = false;
    this.wanted = null;
    this.fetching = false;
    this.selectionBox = selectionBox;
    this.gesture = gesture;
    this.post = post;
    this.press = null;
    this.selection = null;
    this.dragBox = document.createElement('div');
    this.dragBox.id = 'dragBox';
    this.dragBox.hidden = true;
    element.append(this.dragBox);
    this.cursorBusy = false;
    this.cursorWanted = null;
    this.wire();
  }

  at(event) {
    return { x: Math.round(event.offsetX), y: Math.round(event.offsetY) };
  }

  // Where the pointer was last over the page, to ask for the cursor again when a tool changes.
  pointerAt(event) {
    this.lastPointer = this.at(event);
    return this.lastPointer;
  }

  wire() {
    const element = this.element;
    element.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      element.focus({ preventScroll: true });
      element.setPointerCapture(event.pointerId);
      this.press = this.at(event);
      // What the drag will do, as far as the page can tell: an armed tool takes a region, the
      // select tool moves the selected mark when the press is on it.
      const box = this.selection;
      const onSelection = box && this.press.x >= box.left && this.press.x <= box.right &&
        this.press.y >= box.top && this.press.y <= box.bottom;
      this.pressKind = element.dataset.cursor === 'cross' ? 'region' : onSelection ? 'move' : null;
    });
    element.addEventListener('pointermove', (event) => {
      if (this.press && event.buttons & 1) this.showDrag(this.at(event));
    });
    element.addEventListener('pointerup', (event) => {
      if (event.button !== 0 || !this.press) return;
      const press = this.press;
      this.press = null;
      this.dragBox.hidden = true;
      this.gesture({ kind: 'pageMouse', press, release: this.at(event) });
    });
    element.addEventListener('pointercancel', () => {
      this.press = null;
      this.dragBox.hidden = true;
    });
    element.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      this.gesture({ kind: 'pageRightClick', at: this.at(event) });
    });
    element.addEventListener('pointermove', (event) => this.askCursor(this.pointerAt(event)));
    element.addEventListener('pointerleave', () => (this.lastPointer = null));
    element.addEventListener('keydown', (event) => {
      if (event.key === 'Delete' || event.key === 'Backspace') {
        event.preventDefault();
        this.gesture({ kind: 'deleteSelection' });
      }
    });
  }

  // The rectangle being dragged, or the selected mark's box following the pointer.
  showDrag(to) {
    const { press } = this;
    const far = Math.abs(to.x - press.x) > DRAG_SLACK || Math.abs(to.y - press.y) > DRAG_SLACK;
    let box = null;
    if (far && this.pressKind === 'region') {
      box = { left: Math.min(press.x, to.x), top: Math.min(press.y, to.y),
        right: Math.max(press.x, to.x), bottom: Math.max(press.y, to.y) };
    } else if (far && this.pressKind === 'move') {
      const s = this.selection;
      const dx = to.x - press.x;
      const dy = to.y - press.y;
      box = { left: s.left + dx, top: s.top + dy, right: s.right + dx, bottom: s.bottom + dy };
    }
    this.dragBox.hidden = !box;
    this.dragBox.dataset.kind = this.pressKind || '';
    if (box) {
      Object.assign(this.dragBox.style, {
        left: `${box.left}px`, top: `${box.top}px`,
        width: `${box.right - box.left}px`, height: `${box.bottom - box.top}px`,
      });
    }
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
        // Where the answer was asked for, so that one can tell it has come.
        this.element.dataset.cursorAt = `${asked.x},${asked.y}`;
        this.element.dataset.cursor = answer.cursor;
        this.element.style.cursor = CURSORS[answer.cursor] || 'auto';
      }
    }
    this.cursorBusy = false;
  }

  // What the canvas shows, as a gesture tells the server ("PAGE,SCALE,WIDTH,HEIGHT,IMAGE"), so
  // that its answer brings the tiles the canvas lacks; null while no image is whole on it.
  shownImage() {
    const grid = this.grid;
    if (!grid || this.complete < 0) return null;
    return `${grid.page},${grid.scale},${grid.width},${grid.height},${this.complete}`;
  }

  // Tiles a gesture's answer brought, drawn in place of a fetch when they are all the next
  // state needs.
  offer(tiles) {
    this.offered = tiles;
  }

  // A gesture's answer on its way: a state that the event stream brings first waits for it
  // rather than fetching the tiles the answer brings, unless the host waits on the person.
  expect(answer) {
    const due = answer.then(() => {}, () => {}).then(() => {
      if (this.due === due) this.due = null;
    });
    this.due = due;
  }

  // The offered tiles, when they are of the grid's image and hold every tile needed.
  takeOffered(grid, needed) {
    const offered = this.offered;
    this.offered = null;
    if (!offered || ['page', 'scale', 'width', 'height'].some((key) => offered[key] !== grid[key])) {
      return null;
    }
    const brought = new Map(offered.tiles.map((tile) => [tile.index, tile.version]));
    const all = needed.every((index) => brought.get(index) >= grid.versions[index]);
    return all ? offered : null;
  }

  // One fetch at a time; when it ends, the newest state is looked at again. Tile numbers only
  // grow, so a tile fetched newer than the state that asked for it is not fetched again.
  async fetchTiles() {
    if (this.fetching) return;
    this.fetching = true;
    try {
      for (;;) {
        const view = this.wanted;
        const grid = view.tiles;
        if (!grid) return;
        const same = this.grid && ['page', 'scale', 'width', 'height', 'size', 'columns']
          .every((key) => this.grid[key] === grid[key]);
        const needed = grid.versions.flatMap((version, index) =>
          (same && this.shown[index] >= version ? [] : [index]));
        if (needed.length === 0) {
          this.complete = view.image;
          this.element.dataset.imageVersion = String(view.image);
          return;
        }
        let answer = this.takeOffered(grid, needed);
        if (!answer && this.due && !this.hostWaits) {
          await this.due;
          continue;
        }
        answer = answer || await getTiles(grid.page, grid.scale, ranges(needed));
        if (!answer || answer.width !== grid.width || answer.height !== grid.height) {
          // The page moved on: the state that says so is on its way.
          if (this.wanted === view) return;
          continue;
        }
        const decoded = await Promise.all(answer.tiles.map((tile) => createImageBitmap(tile.blob)));
        if (!same) {
          this.canvas.width = grid.width;
          this.canvas.height = grid.height;
          this.grid = grid;
          this.shown = grid.versions.map(() => -1);
          this.complete = -1;
        }
        const g = this.canvas.getContext('2d');
        answer.tiles.forEach((tile, i) => {
          const column = tile.index % grid.columns;
          const row = Math.floor(tile.index / grid.columns);
          g.drawImage(decoded[i], column * grid.size, row * grid.size);
          decoded[i].close();
          this.shown[tile.index] = tile.version;
        });
      }
    } finally {
      this.fetching = false;
    }
  }

  show(view, hostWaits = false) {
    this.hostWaits = hostWaits;
    this.element.hidden = !view;
    if (!view) return;
    this.element.style.width = `${view.width}px`;
    this.element.style.height = `${view.height}px`;
    this.element.setAttribute('aria-label', `Page ${view.page + 1}`);
    this.wanted = view;
    this.fetchTiles().catch(() => {});
    // A state may arm or put down a tool: the cursor where the pointer rests is asked again.
    if (this.lastPointer) this.askCursor(this.lastPointer);
    const box = view.selection;
    this.selection = box;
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
