// Starting quillmark open on a fresh copy of the sample and Debian's chromium against it.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const quillmark = process.env.QUILLMARK;
export const python = process.env.QM_PYTHON || '/usr/bin/python3';

export function scratch(name) {
  return mkdtempSync(join(tmpdir(), `quillmark-${name}-`));
}

// Runs `quillmark open` on the files; resolves with the process and the URL it printed.
export function openWorkbench(files, extra = []) {
  const child = spawn(quillmark, ['open', ...files, ...extra], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = out.match(/^Quillmark workbench: (http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+))$/m);
      if (match) resolve({ child, url: match[1], port: Number(match[2]), token: match[3] });
    });
    child.on('exit', (code) => reject(new Error(`quillmark open ended with ${code}: ${stderr}`)));
  });
}

export function ended(child) {
  if (child.exitCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((resolve) => child.on('exit', (code) => resolve(code)));
}

export async function launchBrowser() {
  const profile = scratch('profile');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
    viewport: { width: 1400, height: 1000 },
    acceptDownloads: false,
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function writeSample(folder) {
  const path = join(folder, 'sample-workpaper.pdf');
  execFileSync(quillmark, ['sample', path]);
  return path;
}

// The annotations of a PDF read back by pikepdf: [{page, subtype, kind, code, rect}].
export function annotationsOf(path) {
  const script = `
import json, sys, pikepdf
out = []
with pikepdf.open(sys.argv[1]) as pdf:
    for number, page in enumerate(pdf.pages):
        for annot in page.obj.get('/Annots', []):
            out.append({'page': number, 'subtype': str(annot.get('/Subtype')),
                        'kind': str(annot.get('/WPKind', '')), 'code': str(annot.get('/WPCode', '')),
                        'rect': [float(v) for v in annot.get('/Rect')]})
print(json.dumps(out))
`;
  return JSON.parse(execFileSync(python, ['-c', script, path]).toString());
}

// Counts the pixels of the shown page image inside a box of device pixels that are red ink
// (anti-aliased ink included).
export async function redPixels(page, box) {
  return page.evaluate(({ left, top, right, bottom }) => {
    const canvas = document.getElementById('pageImage');
    const scale = canvas.width / canvas.clientWidth;
    const x = Math.round(left * scale);
    const y = Math.round(top * scale);
    const data = canvas.getContext('2d').getImageData(x, y, Math.round((right - left) * scale),
      Math.round((bottom - top) * scale)).data;
    let red = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] - Math.max(data[i + 1], data[i + 2]) > 60) red += 1;
    }
    return red;
  }, box);
}
