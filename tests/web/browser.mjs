// Headless Chromium driven over the DevTools protocol on a pipe (no port,
// no npm packages), and a static file server on a free loopback port.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

// The flags a closed network needs (no background fetches, no first-run
// pages), and sound that may start without a click.
export const kFlags = [
  '--headless=new', '--no-sandbox', '--disable-gpu', '--remote-debugging-pipe',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-quic', '--no-first-run', '--no-default-browser-check',
  '--autoplay-policy=no-user-gesture-required', '--mute-audio',
];

export class Browser {
  // A fresh profile unless `profile` names one to reuse (a warm cache).
  static async launch({ executable = process.env.CHROMIUM || '/usr/bin/chromium', profile, flags = kFlags } = {}) {
    const dir = profile || mkdtempSync(join(tmpdir(), 'zebwin-chromium-'));
    const child = spawn(executable, [...flags, `--user-data-dir=${dir}`, 'about:blank'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
    });
    const browser = new Browser(child, profile ? null : dir);
    await browser.send('Browser.getVersion');
    return browser;
  }

  constructor(child, ownDir) {
    this.child = child;
    this.ownDir = ownDir;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.log = '';
    let buffer = '';
    child.stdio[2].on('data', (d) => {
      this.log = (this.log + d).slice(-4000);
    });
    child.stdio[4].on('data', (d) => {
      buffer += d;
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        this.receive(JSON.parse(buffer.slice(0, end)));
        buffer = buffer.slice(end + 1);
      }
    });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    this.exited.then(() => {
      for (const { reject } of this.waiting.values()) reject(new Error(`chromium exited\n${this.log}`));
      this.waiting.clear();
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (!call) return;
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    return page;
  }

  async close() {
    this.send('Browser.close').catch(() => {});
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(timer);
    // Its helper processes may still be writing the profile for a moment.
    if (this.ownDir) rmSync(this.ownDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

export class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.console = [];
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled')
        this.console.push(m.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
      if (m.method === 'Runtime.exceptionThrown') this.console.push(`exception: ${m.params.exceptionDetails.text} ${m.params.exceptionDetails.exception?.description ?? ''}`);
    });
  }

  send(method, params) {
    return this.browser.send(method, params, this.sessionId);
  }

  // Runs a script in every document before its own scripts.
  addInitScript(source) {
    return this.send('Page.addScriptToEvaluateOnNewDocument', { source });
  }

  async goto(url) {
    const loaded = this.waitFor('Page.loadEventFired');
    const { errorText } = await this.send('Page.navigate', { url });
    if (errorText) throw new Error(`${url}: ${errorText}`);
    await loaded;
  }

  async reload() {
    const loaded = this.waitFor('Page.loadEventFired');
    await this.send('Page.reload', {});
    await loaded;
  }

  waitFor(method) {
    return new Promise((resolve) => {
      const listener = (m) => {
        if (m.sessionId === this.sessionId && m.method === method) {
          this.browser.listeners.splice(this.browser.listeners.indexOf(listener), 1);
          resolve(m.params);
        }
      };
      this.browser.listeners.push(listener);
    });
  }

  // The value of an expression (awaited when it is a promise).
  async eval(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
      expression, awaitPromise: true, returnByValue: true,
    });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  // Polls until the expression is truthy; its value, or an error naming
  // what was awaited and the page's last words.
  async until(expression, what, timeoutMs = 20000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.eval(expression);
      if (value) return value;
      if (Date.now() > deadline) {
        const status = await this.eval("document.getElementById('status')?.textContent").catch(() => '?');
        throw new Error(`timed out waiting for ${what}; the page says "${status}"\n${this.console.slice(-10).join('\n')}`);
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  key(type, code, key, keyCode) {
    return this.send('Input.dispatchKeyEvent', { type, code, key, windowsVirtualKeyCode: keyCode });
  }

  async setFiles(selector, files) {
    const { root } = await this.send('DOM.getDocument', {});
    const { nodeId } = await this.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    await this.send('DOM.setFileInputFiles', { nodeId, files });
  }

  // The canvas's pixels: { width, height, data: RGBA bytes }.
  async canvas(selector = '#screen') {
    const got = await this.eval(`(() => {
      const c = document.querySelector(${JSON.stringify(selector)});
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height);
      let s = ''; const b = d.data;
      for (let i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
      return { width: c.width, height: c.height, data: btoa(s) };
    })()`);
    return { width: got.width, height: got.height, data: Buffer.from(got.data, 'base64') };
  }
}

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.ws': 'application/octet-stream',
};

// Serves `root` and, under /extra/, the buffers in `extra` by name; the
// address ends in a slash. `maxAge` seconds let the browser keep the files.
export async function serve(root, extra = new Map(), { maxAge = 0 } = {}) {
  const server = createServer((request, response) => {
    let path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (path === '/') path = '/index.html';
    let body = null;
    if (path.startsWith('/extra/')) body = extra.get(path.slice(7)) ?? null;
    else {
      const file = normalize(join(root, path));
      if (file.startsWith(root) && statSync(file, { throwIfNoEntry: false })?.isFile()) body = readFileSync(file);
    }
    if (!body) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[extname(path)] || 'application/octet-stream',
      'Cache-Control': maxAge ? `max-age=${maxAge}` : 'no-cache',
    });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}
