// The highlighter session's saved file as pdf.js draws it in chromium: every highlight tints its
// words, on a plain and on a turned page, by the rule the poppler and MuPDF renders are held to.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, python, quillmark, scratch } from './support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const pdfjsBuild = join(here, 'node_modules', 'pdfjs-dist', 'build');
const session = join(here, '..', 'integration', 'sessions', 'highlighter.qms');
const PAGE_HEIGHT = 792;
const SCALE = 2; // two pixels a point, as the poppler and MuPDF renders

// Serves a blank page, pdf.js's build and the one PDF under test, on a loopback port.
function serve(pdf) {
  const types = { '.mjs': 'text/javascript', '.map': 'application/json' };
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    if (path === '/') {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end('<!doctype html><title>pdf.js</title>');
    } else if (path === '/document.pdf') {
      response.writeHead(200, { 'Content-Type': 'application/pdf' });
      response.end(readFileSync(pdf));
    } else if (path.startsWith('/pdfjs/') && !normalize(path).includes('..')) {
      const name = path.slice('/pdfjs/'.length);
      try {
        const body = readFileSync(join(pdfjsBuild, name));
        response.writeHead(200, { 'Content-Type': types[name.slice(name.lastIndexOf('.'))] });
        response.end(body);
      } catch {
        response.writeHead(404).end();
      }
    } else {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

// Quillmark's own highlights read back by pikepdf: per page, its turn and each highlight's quads.
function highlightsOf(path) {
  const script = `
import json, sys, pikepdf
out = []
with pikepdf.open(sys.argv[1]) as pdf:
    for page in pdf.pages:
        quads = []
        for annot in page.obj.get('/Annots', []):
            if '/Zentrel' in annot and annot.get('/Subtype') == '/Highlight':
                points = [float(v) for v in annot.QuadPoints]
                quads.append([points[i:i + 8] for i in range(0, len(points), 8)])
        out.append({'rotate': int(page.obj.get('/Rotate', 0)), 'highlights': quads})
print(json.dumps(out))
`;
  return JSON.parse(execFileSync(python, ['-c', script, path]).toString());
}

// Draws a page with pdf.js, annotations and forms included, into a canvas of the page as shown
// (turned by its /Rotate); resolves with its RGB pixels and a PNG of it.
async function renderWithPdfjs(page, number, { annotations = true } = {}) {
  const drawn = await page.evaluate(async ({ number, scale, annotations }) => {
    const pdfjs = await import('/pdfjs/pdf.mjs');
    pdfjs.GlobalWorkerOptions.workerSrc = '/pdfjs/pdf.worker.mjs';
    const document = await pdfjs.getDocument({ url: '/document.pdf' }).promise;
    try {
      const pdfPage = await document.getPage(number + 1);
      const viewport = pdfPage.getViewport({ scale });
      const canvas = window.document.createElement('canvas');
      canvas.width = Math.round(viewport.width);
      canvas.height = Math.round(viewport.height);
      await pdfPage.render({
        canvas,
        viewport,
        annotationMode: annotations
          ? pdfjs.AnnotationMode.ENABLE_FORMS : pdfjs.AnnotationMode.DISABLE,
      }).promise;
      const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const rgb = new Uint8Array((rgba.length / 4) * 3);
      for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
        rgb[j] = rgba[i];
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
      }
      let binary = '';
      for (let i = 0; i < rgb.length; i += 0x8000) {
        binary += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
      }
      return {
        version: pdfjs.version,
        width: canvas.width,
        height: canvas.height,
        pixels: btoa(binary),
        png: canvas.toDataURL('image/png').split(',')[1],
      };
    } finally {
      await document.destroy();
    }
  }, { number, scale: SCALE, annotations });
  return {
    ...drawn,
    pixels: Buffer.from(drawn.pixels, 'base64'),
    png: Buffer.from(drawn.png, 'base64'),
  };
}

// Left and right, above and below the middle, the inside of the box (in points of the page as
// shown) is largely tinted: a highlight drawn over the whole of it, the letters' ink aside.
// Chromium draws a stem half as wide again as poppler does, and in a quarter of a narrow box
// ("i-") the ink alone leaves too few pixels to tint; ink is set aside from the count, so a
// quarter of only ink and paper still has nothing tinted.
function untintedQuarters(width, pixels, box) {
  const [left, top, right, bottom] = box.map((v) => SCALE * v);
  const w = right - left;
  const h = bottom - top;
  const short = [];
  for (const [x0, x1] of [[0.2, 0.5], [0.5, 0.8]]) {
    for (const [y0, y1] of [[0.15, 0.5], [0.5, 0.85]]) {
      let tinted = 0;
      let total = 0;
      for (let y = Math.trunc(top + y0 * h); y < Math.trunc(top + y1 * h); y += 1) {
        for (let x = Math.trunc(left + x0 * w); x < Math.trunc(left + x1 * w); x += 1) {
          const at = 3 * (y * width + x);
          const [r, g, b] = pixels.subarray(at, at + 3);
          if (Math.max(r, g, b) <= 170) continue; // ink
          total += 1;
          if (Math.max(r, g, b) - Math.min(r, g, b) > 40) tinted += 1;
        }
      }
      if (!(tinted > total * 0.4)) short.push({ quarter: [x0, y0], tinted, total });
    }
  }
  return short;
}

test('highlights are drawn over their words by pdf.js, on a plain and a turned page', async () => {
  const folder = scratch('pdfjs');
  const sample = join(folder, 'sample.pdf');
  const marked = join(folder, 'marked.pdf');
  execFileSync(quillmark, ['sample', '--markup', sample]);
  const saved = execFileSync(quillmark, ['run', sample, session, '-o', marked]).toString();
  assert.equal(saved, `saved: ${marked}\n`);
  const pages = highlightsOf(marked);
  assert.deepEqual(pages.map((p) => p.highlights.length), [4, 1, 1]);
  assert.deepEqual(pages.map((p) => p.rotate), [0, 0, 90]);

  const server = await serve(marked);
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    for (const [number, { rotate, highlights }] of pages.entries()) {
      const drawn = await renderWithPdfjs(page, number);
      const picture = join(folder, `pdfjs-${drawn.version}-page${number + 1}.png`);
      writeFileSync(picture, drawn.png);
      // The page without its annotations: the check must find every box there bare.
      const bare = await renderWithPdfjs(page, number, { annotations: false });
      for (const quad of highlights.flat()) {
        const xs = quad.filter((_, i) => i % 2 === 0);
        const ys = quad.filter((_, i) => i % 2 === 1);
        // A page turned a quarter clockwise shows its x running down and its y running right.
        const box = rotate === 90
          ? [Math.min(...ys), Math.min(...xs), Math.max(...ys), Math.max(...xs)]
          : [Math.min(...xs), PAGE_HEIGHT - Math.max(...ys), Math.max(...xs),
            PAGE_HEIGHT - Math.min(...ys)];
        assert.deepEqual(untintedQuarters(drawn.width, drawn.pixels, box), [],
          `pdf.js ${drawn.version} leaves page ${number + 1}'s highlight at ${box} untinted ` +
          `(${picture})`);
        assert.equal(untintedQuarters(bare.width, bare.pixels, box).length, 4,
          `page ${number + 1} without annotations is tinted at ${box}`);
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
});
