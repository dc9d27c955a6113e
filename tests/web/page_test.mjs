// The web page in headless Chromium, as a player uses it: the demo and its
// sound, keys and a gamepad, cartridges from the file picker, a drop and
// ?rom=, files it refuses, save states and a battery save across a reload.
// Pictures of our test cartridges are compared with what the desktop
// program shows for them, pixel for pixel.
// Usage: node page_test.mjs WEB_DIR ZEBWIN CARTRIDGE_DIR
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { Browser, serve } from './browser.mjs';
import { differences, gzip, readPng, zip } from './fixtures.mjs';

const [webDir, zebwin, cartDir] = process.argv.slice(2).map((p) => resolve(p));
const work = mkdtempSync(join(tmpdir(), 'zebwin-web-test-'));
const cart = (name) => readFileSync(join(cartDir, name));

// What the desktop program shows for a cartridge (headless, after `frames`
// engine frames), with saves in `saveDir`.
function desktopPicture(name, saveDir = join(work, 'desktop-saves')) {
  const out = join(work, `${name}-${Math.random().toString(36).slice(2)}.png`);
  execFileSync(zebwin, ['--headless', '--frames', '90', '--screenshot', out, '--save-dir', saveDir,
    join(cartDir, name)], { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  return readPng(out);
}

// The demo's colours (cartridges/demo.ws.asm) as the screen shows them:
// each nibble of the palette word times 16.
const shown = (word) => [(word >> 8) * 16, ((word >> 4) & 15) * 16, (word & 15) * 16];
const near = (data, i, rgb) => rgb.every((v, k) => Math.abs(data[i + k] - v) <= 12);
const kBall = shown(0xf0f);
const kBand = shown(0x226);

function findBall({ width, height, data }) {
  let count = 0, minX = width, maxX = -1, minY = height, maxY = -1;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      if (near(data, (y * width + x) * 4, kBall)) {
        count++;
        minX = Math.min(minX, x); maxX = Math.max(maxX, x);
        minY = Math.min(minY, y); maxY = Math.max(maxY, y);
      }
  return { count, x: (minX + maxX) / 2, y: (minY + maxY) / 2 };
}

// Records what the page hands Web Audio, before the page's own scripts run;
// and a gamepad the test holds.
const kProbes = `
  window.__audio = { contexts: [], frames: 0, peak: 0 };
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(options) { super(options); window.__audio.contexts.push(this); }
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    const b = this.buffer;
    if (b) {
      window.__audio.frames += b.length;
      for (let c = 0; c < b.numberOfChannels; c++)
        for (const v of b.getChannelData(c)) window.__audio.peak = Math.max(window.__audio.peak, Math.abs(v));
    }
    return start.apply(this, args);
  };
  window.__pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 1,
    axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
  navigator.getGamepads = () => [window.__pad, null, null, null];
`;

const statusIs = (text) => `document.getElementById('status').textContent === ${JSON.stringify(text)}`;
const statusHas = (text) => `document.getElementById('status').textContent.includes(${JSON.stringify(text)})`;

const keys = {
  ArrowRight: ['ArrowRight', 'ArrowRight', 39],
  F5: ['F5', 'F5', 116],
  F7: ['F7', 'F7', 118],
  Digit9: ['9', 'Digit9', 57],
};
async function tap(page, name, ms = 100) {
  const [key, code, vk] = keys[name];
  await page.key('keyDown', code, key, vk);
  await new Promise((r) => setTimeout(r, ms));
  await page.key('keyUp', code, key, vk);
}

// Polls the canvas until the predicate holds.
async function untilCanvas(page, predicate, what) {
  const deadline = Date.now() + 20000;
  while (!predicate(await page.canvas())) {
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function showsPicture(page, picture, what) {
  let last = 0;
  const deadline = Date.now() + 20000;
  for (;;) {
    last = differences(await page.canvas(), picture);
    if (last === 0) return;
    if (Date.now() > deadline) break;
    await new Promise((r) => setTimeout(r, 200));
  }
  const status = await page.eval("document.getElementById('status').textContent");
  assert.fail(`${what}: ${last} pixels differ from the desktop's picture; the page says "${status}"`);
}

let server;
const extra = new Map();
before(async () => {
  extra.set('vertical.zip', zip([{ name: 'readme.txt', data: Buffer.from('ours') }, { name: 'vertical.ws', data: cart('vertical.ws') }]));
  for (const name of ['sramboot.ws', 'consoleboot.ws']) extra.set(name, cart(name));
  server = await serve(webDir, extra);
});
after(() => {
  server.close();
  rmSync(work, { recursive: true, force: true });
});

describe('one browser', () => {
  let browser, page;
  before(async () => {
    browser = await Browser.launch();
    page = await browser.newPage();
    await page.addInitScript(kProbes);
    await page.goto(server.url);
    await page.until(statusIs('Playing demo.ws'), 'the demo to start');
  });
  after(async () => {
    await browser?.close();
  });

  test('the demo shows its picture; the arrow keys and a gamepad move the ball', async () => {
    await untilCanvas(page, (c) => findBall(c).count > 100, 'the ball');
    const picture = await page.canvas();
    assert.equal(picture.width, 320);
    assert.equal(picture.height, 240);
    const ball = findBall(picture);
    assert.ok(Math.abs(ball.x - 159.3) <= 3 && Math.abs(ball.y - 119.2) <= 3, `ball at ${ball.x},${ball.y}`);
    assert.ok(near(picture.data, (2 * 320 + 10) * 4, kBand), 'the title band at the top');

    await page.key('keyDown', 'ArrowRight', 'ArrowRight', 39);
    let now = ball;
    const deadline = Date.now() + 20000;
    while (now.x < ball.x + 10 && Date.now() < deadline) now = findBall(await page.canvas());
    await page.key('keyUp', 'ArrowRight', 'ArrowRight', 39);
    assert.ok(now.x >= ball.x + 10, `the right arrow moved the ball from ${ball.x} to ${now.x}`);
    assert.ok(Math.abs(now.y - ball.y) <= 2, 'the right arrow moves the ball only sideways');

    // The standard layout's D-pad left is button 14.
    await page.eval('window.__pad.buttons[14] = { pressed: true, value: 1 }, window.__pad.timestamp++');
    const from = now;
    const until = Date.now() + 20000;
    while (now.x > from.x - 10 && Date.now() < until) now = findBall(await page.canvas());
    await page.eval('window.__pad.buttons[14] = { pressed: false, value: 0 }, window.__pad.timestamp++');
    assert.ok(now.x <= from.x - 10, `the gamepad's D-pad moved the ball from ${from.x} to ${now.x}`);
  });

  test('sound plays through a running audio context at the console rate', async () => {
    const before = await page.eval('({ state: __audio.contexts.at(-1)?.state, rate: __audio.contexts.at(-1)?.sampleRate, time: __audio.contexts.at(-1)?.currentTime, frames: __audio.frames })');
    assert.equal(before.state, 'running');
    assert.equal(before.rate, 24000);
    await new Promise((r) => setTimeout(r, 1500));
    const later = await page.eval('({ time: __audio.contexts.at(-1).currentTime, frames: __audio.frames, peak: __audio.peak })');
    assert.ok(later.time - before.time > 0.5, `the context's clock ran ${later.time - before.time} s in 1.5 s`);
    assert.ok(later.frames - before.frames > 12000, `${later.frames - before.frames} frames queued in 1.5 s`);
    assert.ok(later.peak > 0.01, `the samples are silent (peak ${later.peak})`);
  });

  test('F5 saves the state, F7 loads it, 9 resets the console', async () => {
    await tap(page, 'F5');
    await page.until(statusIs('State 0 saved, kept in this browser'), 'the state to be saved');
    await tap(page, 'F7');
    await page.until(statusIs('State 0 loaded'), 'the state to be loaded');

    const atStart = (c) => {
      const ball = findBall(c);
      return ball.count > 100 && Math.abs(ball.x - 159.3) <= 3 && Math.abs(ball.y - 119.2) <= 3;
    };
    await page.key('keyDown', 'ArrowRight', 'ArrowRight', 39);
    await untilCanvas(page, (c) => findBall(c).x > 175, 'the ball to move away from its start');
    await page.key('keyUp', 'ArrowRight', 'ArrowRight', 39);
    // A short press of 9 is taken for a slip: the reset needs it held.
    await tap(page, 'Digit9');
    await new Promise((r) => setTimeout(r, 500));
    assert.notEqual(await page.eval("document.getElementById('status').textContent"), 'demo.ws: console reset');
    await tap(page, 'Digit9', 1500);
    await page.until(statusIs('demo.ws: console reset'), 'the reset');
    await untilCanvas(page, atStart, 'the ball back at its start');
  });

  test('a cartridge from the file picker, a drop and ?rom= shows its picture', async () => {
    const path = join(work, 'vidcolor.wsc');
    writeFileSync(path, cart('vidcolor.wsc'));
    await page.setFiles('#cartridge', [path]);
    await page.until(statusIs('Playing vidcolor.wsc'), 'the picked cartridge');
    await showsPicture(page, desktopPicture('vidcolor.wsc'), 'vidcolor.wsc from the file picker');

    const packed = Buffer.from(gzip(cart('vidmono.ws'))).toString('base64');
    await page.eval(`(() => {
      const bytes = Uint8Array.from(atob('${packed}'), (c) => c.charCodeAt(0));
      const files = new DataTransfer();
      files.items.add(new File([bytes], 'vidmono.ws.gz'));
      window.dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
    })()`);
    await page.until(statusIs('Playing vidmono.ws from vidmono.ws.gz'), 'the dropped cartridge');
    await showsPicture(page, desktopPicture('vidmono.ws'), 'vidmono.ws dropped as .gz');

    // A game held vertically, shown upright as the desktop shows it.
    await page.goto(`${server.url}?rom=/extra/vertical.zip`);
    await page.until(statusIs('Playing vertical.ws from vertical.zip'), 'the ?rom= cartridge');
    await showsPicture(page, desktopPicture('vertical.ws'), 'vertical.ws from ?rom=');
  });

  test('a file that is no cartridge gets one line and the game goes on', async () => {
    await page.goto(server.url);
    await page.until(statusIs('Playing demo.ws'), 'the demo');
    const whole = zip([{ name: 'game.ws', data: cart('demo.ws') }]);
    const truncated = whole.subarray(0, whole.length >> 1);
    const cases = [
      { name: 'notes.txt', bytes: Buffer.from('not a cartridge'), says: 'notes.txt: not a cartridge' },
      { name: 'broken.zip', bytes: truncated, says: 'broken.zip: damaged archive' },
      { name: 'big.ws', bytes: Buffer.alloc(17 * 1024 * 1024), says: 'big.ws: larger than 16 MiB, no cartridge is' },
      { name: 'game.7z', bytes: Buffer.from('7z'), says: 'game.7z: 7z archives cannot be unpacked in the browser' },
    ];
    for (const c of cases) {
      const path = join(work, c.name);
      writeFileSync(path, c.bytes);
      await page.setFiles('#cartridge', [path]);
      await page.until(statusHas(c.says), c.says);
      assert.equal(await page.eval("document.getElementById('status').className"), 'error', c.name);
      // The demo still runs: its stars scroll.
      const a = await page.canvas();
      await untilCanvas(page, (b) => !b.data.equals(a.data), `the demo to go on after ${c.name}`);
    }

    // ?rom= takes this site's files only; what it cannot open leaves its
    // line and the demo plays.
    const other = server.url.replace('127.0.0.1', 'localhost');
    for (const [rom, says] of [[`${other}extra/sramboot.ws`, 'sramboot.ws: only cartridges from this site can be opened with ?rom='],
      ['/extra/missing.ws', 'missing.ws: cannot be fetched (HTTP 404)']]) {
      await page.goto(`${server.url}?rom=${encodeURIComponent(rom)}`);
      await page.until(statusIs(says), says);
      const ball = findBall(await page.canvas());
      assert.ok(ball.count > 100, `the demo plays after ${rom}`);
    }
  });
});

test('battery memory, the console EEPROM and a save state survive a reload', async () => {
  // Cartridges of ours that count their starts: in battery SRAM, and in the
  // console's own EEPROM.
  const cases = ['sramboot.ws', 'consoleboot.ws'].map((name) => {
    const saves = join(work, `${name}-saves`);
    return { name, once: desktopPicture(name, saves), twice: desktopPicture(name, saves) };
  });
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    for (const { name, once, twice } of cases) {
      assert.ok(!once.rgb.equals(twice.rgb), `${name} shows its count`);
      await page.goto(`${server.url}?rom=/extra/${name}`);
      await showsPicture(page, once, `${name}, the first start`);
      await page.until(statusIs(`Saved ${name} in this browser`), `${name}'s save`);
      if (name === 'sramboot.ws') {
        await tap(page, 'F5');
        await page.until(statusIs('State 0 saved, kept in this browser'), 'the state');
      }
      await page.reload();
      await page.until(statusIs(`Playing ${name}`), 'the reload');
      await showsPicture(page, twice, `${name}, the second start`);
    }
    // The state was saved while the count showed one start.
    await page.goto(`${server.url}?rom=/extra/sramboot.ws`);
    await page.until(statusIs('Playing sramboot.ws'), 'sramboot.ws again');
    await tap(page, 'F7');
    await page.until(statusIs('State 0 loaded'), 'the state');
    await showsPicture(page, cases[0].once, 'the loaded state');
  } finally {
    await browser.close();
  }
});
