// The page around the web engine: fetches the issue into the engine's file system (its own file kept in
// the browser's storage, so the settings it writes back survive a reload), shows the frames, feeds keys,
// mouse and audio, and hands the files the magazine writes to the reader as downloads.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const issueName = document.body.dataset.issue;
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const statusLine = document.getElementById('status');
  const fileList = document.getElementById('files');
  const log = document.getElementById('log');
  const SAVED = '/saved', READER = '/reader', SCENARIO = '/scenario';
  const startedAt = performance.now();
  let frameDue = true, syncAgain = false, running = false;

  const say = (text) => { statusLine.textContent = text; };
  const append = (text) => { log.textContent += text; page.log += text; };
  const tick = () => { frameDue = true; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);

  // Served bytes are told apart by length and an FNV-1a hash: a new build of the issue replaces the
  // stored copy, the same build keeps the reader's settings in it.
  const fingerprint = (bytes) => {
    let h = 0x811c9dc5;
    for (let i = 0; i < bytes.length; ++i) h = Math.imul(h ^ bytes[i], 0x01000193);
    return bytes.length + ':' + (h >>> 0).toString(16);
  };

  const page = window.zebPage = {
    firstFrameMs: null, syncing: false, shots: {}, shotMs: {}, downloads: [], log: '', ended: null, persisted: 0,
    audio: { started: false, drained: 0, nonSilent: 0 },
    takeFrameDue() { const due = frameDue; frameDue = false; return due; },
    present(pointer, width, height) {
      if (canvas.width !== width || canvas.height !== height) { canvas.width = width; canvas.height = height; }
      const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, width * height * 4);
      context.putImageData(new ImageData(pixels, width, height), 0, 0);
      if (page.firstFrameMs === null) { page.firstFrameMs = performance.now() - startedAt; say(''); }
    },
    screenshotTaken(path) {
      const name = path.split('/').pop();
      page.shots[name] = canvas.toDataURL('image/png');
      page.shotMs[name] = performance.now() - startedAt;
    },
    offerDownload(name, bytes) {
      const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      const link = document.createElement('a');
      link.href = url;
      link.download = name;
      link.textContent = name;
      fileList.append(link);
      link.click();
      page.downloads.push({ name, size: bytes.length, text: new TextDecoder('latin1').decode(bytes) });
    },
    persist() {
      if (page.syncing) { syncAgain = true; return; }
      page.syncing = true;
      FS.syncfs(false, (error) => {
        page.syncing = false;
        if (error) append('Your settings could not be kept in this browser: ' + error + '\n');
        else page.persisted++;
        if (syncAgain) { syncAgain = false; page.persist(); }
      });
    },
    output(handle, text) { append(text); },
    startAudio(rate) {
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextClass) return;
      const audio = new AudioContextClass({ sampleRate: rate });
      const frames = 1024;
      const buffer = Module._malloc(frames * 2);
      const node = audio.createScriptProcessor(frames, 0, 1);
      node.onaudioprocess = (event) => {
        const out = event.outputBuffer.getChannelData(0);
        if (!running) { out.fill(0); return; }
        Module._zeb_web_drain_audio(buffer, frames);
        const samples = new Int16Array(Module.HEAPU8.buffer, buffer, frames);
        for (let i = 0; i < frames; ++i) {
          out[i] = samples[i] / 32768;
          if (samples[i] !== 0) page.audio.nonSilent++;
        }
        page.audio.drained += frames;
      };
      node.connect(audio.destination);
      page.audio.started = true;
      page.audio.context = audio;
      // Browsers start sound only after the reader has done something on the page.
      const wake = () => { if (audio.state !== 'running') audio.resume(); };
      for (const type of ['keydown', 'pointerdown']) window.addEventListener(type, wake, true);
      wake();
    },
  };

  // The browser keeps these for itself: reload, fullscreen, its tools.
  const browserKeys = new Set(['F5', 'F11', 'F12']);
  let codeBuffer = 0;
  const sendKey = (event, down) => {
    if (!running || browserKeys.has(event.code)) return;
    event.preventDefault();
    if (down && event.repeat) return;  // the PC keyboard repeats a held key itself
    const altGr = event.getModifierState && event.getModifierState('AltGraph');
    const chars = [...event.key];
    const typed = down && chars.length === 1 && (altGr || !(event.ctrlKey || event.altKey || event.metaKey))
      ? event.key.codePointAt(0) : 0;
    if (!codeBuffer) codeBuffer = Module._malloc(64);
    Module.stringToUTF8(event.code, codeBuffer, 64);
    Module._zeb_web_key(codeBuffer, typed, down ? 1 : 0);
  };
  window.addEventListener('keydown', (e) => sendKey(e, true));
  window.addEventListener('keyup', (e) => sendKey(e, false));
  window.addEventListener('blur', () => running && Module._zeb_web_focus_lost());
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('mousedown', (e) => {
    if (!running) return;
    if (document.pointerLockElement !== canvas && canvas.requestPointerLock) canvas.requestPointerLock();
    Module._zeb_web_mouse_button(e.button, 1);
  });
  window.addEventListener('mouseup', (e) => running && Module._zeb_web_mouse_button(e.button, 0));
  window.addEventListener('mousemove', (e) => {
    if (!running || (document.pointerLockElement !== canvas && e.target !== canvas)) return;
    Module._zeb_web_mouse_move(e.movementX, e.movementY, canvas.getBoundingClientRect().width);
  });

  const fetchBytes = async (url) => {
    const response = await fetch(url, { cache: 'no-cache' });
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  };
  const loadStored = () => new Promise((resolve) => FS.syncfs(true, (error) => {
    if (error) append('The settings kept in this browser could not be read: ' + error + '\n');
    resolve();
  }));

  // Everything the engine needs is in its file system before main runs.
  async function prepare() {
    FS.mkdir(SAVED);
    FS.mount(IDBFS, {}, SAVED);
    FS.mkdir(READER);
    FS.mkdir(SCENARIO);
    await loadStored();
    const served = await fetchBytes(issueName);
    const issuePath = SAVED + '/' + issueName, markPath = issuePath + '.served';
    const mark = fingerprint(served);
    let kept = false;
    try { kept = FS.readFile(markPath, { encoding: 'utf8' }) === mark && FS.stat(issuePath).size > 0; } catch (e) {}
    if (!kept) {
      FS.writeFile(issuePath, served);
      FS.writeFile(markPath, mark);
      page.persist();
    }
    const args = ['--video=window'];
    for (const name of ['speed', 'clock', 'machine', 'audio']) if (params.has(name)) args.push('--' + name + '=' + params.get(name));
    if (params.has('script')) {
      const script = params.get('script').split('/').pop();
      FS.writeFile(SCENARIO + '/' + script, await fetchBytes(params.get('script')));
      args.push('--script=' + SCENARIO + '/' + script);
    }
    args.push(issuePath);
    if (params.has('args')) args.push(...params.get('args').split(' ').filter(Boolean));
    FS.chdir(READER);
    return args;
  }

  window.Module = {
    canvas,
    zebPage: page,
    print: (text) => append(text + '\n'),
    printErr: (text) => { append(text + '\n'); console.error(text); },
    preRun: [() => {
      addRunDependency('zebrolux-issue');
      prepare().then((args) => { page.args = args; removeRunDependency('zebrolux-issue'); })
        .catch((error) => { say('The issue could not be loaded: ' + error.message); });
    }],
    onRuntimeInitialized() {
      running = true;
      canvas.focus();
      Module.callMain(page.args);
    },
    onExit(status) {
      running = false;
      page.ended = status;
      say('The issue has ended. Reload the page to read it again.');
    },
  };
})();
