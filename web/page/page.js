// The page around the emulator: the line that says what happened, the
// cartridge picker, dropped files and ?rom=URL, and the bridge to the
// WebAssembly module (zebwin.js), which starts once the first cartridge is
// in its file system.
(function () {
  'use strict';

  const canvas = document.getElementById('screen');
  const line = document.getElementById('status');
  const picker = document.getElementById('cartridge');

  function say(text, kind) {
    line.textContent = text;
    line.className = kind || '';
  }

  // Where each cartridge went in the module's file system, and the name the
  // player knows it by.
  const names = new Map();
  let loads = 0;
  let started = false;
  let playing = '';
  let lastSaid = { text: '', at: 0 };

  function onEvent(kind, text) {
    const name = names.get(text) || text;
    switch (kind) {
      case 'loaded':
        playing = name;
        say(`Playing ${name}`);
        break;
      case 'playing':
        playing = name;
        break;
      case 'refused':
        say(`${name}: cannot be played`, 'error');
        break;
      case 'reset':
        say(`${name}: console reset`);
        break;
      case 'stopped':
        say(`zebwin stopped; reload the page to play again`, 'error');
        break;
      case 'said':
        lastSaid = { text, at: performance.now() };
        say(text);
        break;
      case 'stored':
        // A state saved a moment ago keeps its line; a battery save gets one.
        if (performance.now() - lastSaid.at < 2000) say(`${lastSaid.text}, kept in this browser`);
        else say(`Saved ${playing} in this browser`);
        break;
      case 'store-failed':
        say(`Saves cannot be kept in this browser (${text}); they last until the page is closed`, 'error');
        break;
    }
  }

  const runtimeReady = new Promise((resolve) => {
    window.Module = {
      canvas,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onRuntimeInitialized: resolve,
      onAbort: (what) => say(`zebwin stopped: ${what}`, 'error'),
      zebEvent: onEvent,
    };
  });

  // Unpacks a file and writes the cartridge where the module can open it;
  // its path, or a Refusal.
  async function install(name, bytes) {
    const image = await ZebArchive.readCartridge(name, bytes);
    await runtimeReady;
    const dir = `/carts/${++loads}`;
    Module.FS.mkdir(dir);
    const path = `${dir}/${image.saveName}${image.extension}`;
    Module.FS.writeFile(path, image.bytes);
    let shown = name.slice(Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\')) + 1);
    if (image.member) {
      shown = `${image.member} from ${shown}`;
      if (image.memberCount > 1) shown += ` (the first of ${image.memberCount} cartridges)`;
    }
    names.set(path, shown);
    return path;
  }

  function lineFor(error, name) {
    return error instanceof ZebArchive.Refusal ? error.message : `${name}: cannot be opened (${error.message || error})`;
  }

  // Same origin only: the page opens its own site's cartridges, not anyone's.
  async function fetchCartridge(address) {
    const url = new URL(address, location.href);
    const name = decodeURIComponent(url.pathname.slice(url.pathname.lastIndexOf('/') + 1)) || address;
    if (url.origin !== location.origin)
      throw new ZebArchive.Refusal(`${name}: only cartridges from this site can be opened with ?rom=`);
    const response = await fetch(url);
    if (!response.ok) throw new ZebArchive.Refusal(`${name}: cannot be fetched (HTTP ${response.status})`);
    return { name, bytes: new Uint8Array(await response.arrayBuffer()) };
  }

  async function open(name, bytes) {
    try {
      const path = await install(name, bytes);
      if (started) Module.ccall('zeb_web_open', null, ['string'], [path]);
      return path;
    } catch (error) {
      say(lineFor(error, name), 'error');
      return null;
    }
  }

  async function openFile(file) {
    if (!file) return;
    if (file.size > ZebArchive.kMaxArchive) {
      say(`${file.name}: larger than 64 MiB, too large to open here`, 'error');
      return;
    }
    await open(file.name, new Uint8Array(await file.arrayBuffer()));
  }

  picker.addEventListener('change', () => {
    const file = picker.files[0];
    picker.value = '';
    openFile(file);
    canvas.focus();
  });

  window.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    openFile(event.dataTransfer.files[0]);
  });

  document.getElementById('fullscreen').addEventListener('click', () => {
    if (canvas.requestFullscreen) canvas.requestFullscreen();
    canvas.focus();
  });

  // Battery memory goes to the browser's storage when the page is left.
  const flush = () => {
    if (started) Module._zeb_web_flush();
  };
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flush();
  });

  // Until the browser lets the page play sound (a click or a key), say so.
  setInterval(() => {
    const audio = window.Module && Module.zebAudio;
    document.getElementById('sound').hidden = !audio || audio.context.state === 'running';
  }, 500);

  // The first cartridge: ?rom=URL, else the demo; one that cannot be opened
  // leaves its line and the demo plays.
  async function start() {
    const rom = new URLSearchParams(location.search).get('rom');
    let path = null;
    let refusal = null;
    if (rom) {
      try {
        const { name, bytes } = await fetchCartridge(rom);
        path = await install(name, bytes);
      } catch (error) {
        refusal = lineFor(error, rom);
      }
    }
    if (!path) {
      const { name, bytes } = await fetchCartridge('demo.ws');
      path = await install(name, bytes);
    }
    await runtimeReady;
    started = true;
    Module.callMain([path]);
    if (refusal) say(refusal, 'error');
  }
  start().catch((error) => say(`zebwin cannot start: ${error.message || error}`, 'error'));
})();
