// Start-up of the web page to the demo's first picture in headless
// Chromium: once with an empty cache, then several times with the files
// cached (the browser also keeps the compiled WebAssembly). Prints each
// time from navigation to the first picture on the canvas, and the sizes.
// Usage: node bench/web/startup.mjs [WEB_DIR] [RUNS]
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { Browser, serve } from '../../tests/web/browser.mjs';

const webDir = resolve(process.argv[2] || 'build/web');
const runs = Number(process.argv[3] || 7);

for (const file of ['zebwin.wasm', 'zebwin.js', 'page.js', 'archive.js', 'index.html']) {
  const bytes = readFileSync(join(webDir, file));
  console.log(`${file.padEnd(12)} ${String(bytes.length).padStart(7)} bytes, ${String(gzipSync(bytes, { level: 9 }).length).padStart(6)} gzipped`);
}

const server = await serve(webDir, new Map(), { maxAge: 3600 });
const profile = mkdtempSync(join(tmpdir(), 'zebwin-startup-'));
const browser = await Browser.launch({ profile });
const page = await browser.newPage();

async function firstPicture() {
  await page.goto(server.url);
  await page.until("performance.getEntriesByName('zebwin-first-picture').length", 'the first picture', 60000);
  return page.eval("performance.getEntriesByName('zebwin-first-picture')[0].startTime");
}

const cold = await firstPicture();
const warm = [];
for (let i = 0; i < runs; i++) warm.push(await firstPicture());
warm.sort((a, b) => a - b);
console.log(`first picture, empty cache: ${cold.toFixed(0)} ms`);
console.log(`first picture, cached (${runs} loads): median ${warm[runs >> 1].toFixed(0)} ms, ` +
  `best ${warm[0].toFixed(0)} ms, worst ${warm[runs - 1].toFixed(0)} ms`);

await browser.close();
rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
server.close();
