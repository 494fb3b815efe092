// The page around the web engine: fetches the engine and the issue (its own file kept in the browser's
// storage, so the settings the magazine writes back survive a reload), shows the frames, hands the
// engine's waits to the browser as timers, and the files the magazine writes to the reader as downloads.
// Every way it can fail ends in a sentence on the page that says what to do.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const body = document.body;
  const issueName = body.dataset.issue;
  const title = body.dataset.title || issueName;
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen'), context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const overlay = $('overlay'), message = $('message'), progress = $('progress'), progressText = $('progress-text');
  const log = $('log'), fileList = $('files');
  const sound = window.zebSound, input = window.zebInput;
  const SAVED = '/saved', READER = '/reader', SCENARIO = '/scenario';
  const startedAt = performance.now();
  const textView = params.get('view') === 'text';
  const automated = params.has('script') || params.has('autostart');
  let syncAgain = false, filesWritten = false, image = null;

  const page = window.zebPage = {
    canvas, firstFrameMs: null, syncing: false, shots: {}, shotMs: {}, downloads: [], log: '', ended: null,
    persisted: 0, failure: null, frames: 0, draws: 0, rows: 0, sleeps: 0, wakes: 0, announced: [], started: false,
    audio: sound.stats,
  };
  input.attach(page);

  // ---- what the reader reads on the page ----
  const show = (text, { failed = false, button = null } = {}) => {
    overlay.hidden = false;
    overlay.classList.toggle('failed', failed);
    overlay.setAttribute('role', failed ? 'alert' : 'status');
    message.textContent = text;
    $('start').hidden = button !== 'start';
    $('reload').hidden = button !== 'reload';
    progress.hidden = true;
    progressText.textContent = '';
  };
  const fail = (text) => {
    if (page.failure) return;
    page.failure = text;
    input.running = false;
    show(text, { failed: true, button: 'reload' });
  };
  $('reload').addEventListener('click', () => location.reload());
  const append = (text) => {
    log.textContent += text;
    page.log += text;
    $('output').hidden = false;
  };
  const sizeText = (bytes) => bytes >= 1048576 ? (bytes / 1048576).toFixed(1) + ' MB' : Math.ceil(bytes / 1024) + ' KB';
  page.showHint = () => {
    $('hint').textContent = input.captured ? `The mouse is the magazine's: ${input.releaseName} gives it back.`
      : `${input.releaseName} hands the keys back to the page.`;
  };

  // ---- loading, with one progress bar over everything fetched ----
  const expected = { issue: parseInt(body.dataset.issueBytes, 10) || 0, engine: parseInt(body.dataset.engineBytes, 10) || 0 };
  const loaded = { issue: 0, engine: 0 };
  const showProgress = () => {
    const total = expected.issue + expected.engine, done = loaded.issue + loaded.engine;
    progress.hidden = false;
    if (total > 0) { progress.max = total; progress.value = Math.min(done, total); }
    progressText.textContent = total > 0 ? `${sizeText(done)} of ${sizeText(total)}` : sizeText(done);
  };
  const fetchBytes = async (url, part, what) => {
    let response;
    try {
      response = await fetch(url, { cache: 'no-cache' });
    } catch (e) {
      throw new Error(`${what} could not be fetched: the server did not answer. Check the connection and reload the page.`);
    }
    if (!response.ok) {
      throw new Error(response.status === 404
        ? `${what} is missing on the server (${url} was not found). Copy the whole folder that zeb-build --web wrote onto the server.`
        : `${what} could not be fetched: the server answered ${response.status} ${response.statusText}. Reload the page later.`);
    }
    if (!part || !response.body) return new Uint8Array(await response.arrayBuffer());
    if (!expected[part]) expected[part] = parseInt(response.headers.get('Content-Length'), 10) || 0;
    const reader = response.body.getReader(), chunks = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      size += value.length;
      loaded[part] = size;
      showProgress();
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const c of chunks) { bytes.set(c, at); at += c.length; }
    return bytes;
  };

  // Served bytes are told apart by length and an FNV-1a hash: a new build of the issue replaces the
  // stored copy, the same build keeps the reader's settings in it.
  const fingerprint = (bytes) => {
    let h = 0x811c9dc5;
    for (let i = 0; i < bytes.length; ++i) h = Math.imul(h ^ bytes[i], 0x01000193);
    return bytes.length + ':' + (h >>> 0).toString(16);
  };

  // ---- the picture: the engine hands over changed rows, drawn when they are due ----
  const layout = () => {
    const stage = $('stage');
    const dpr = window.devicePixelRatio || 1;
    const areaW = Math.floor(stage.clientWidth * dpr), areaH = Math.floor(stage.clientHeight * dpr);
    const fw = canvas.width, fh = canvas.height, baseW = fw, baseH = Math.floor(fw * 3 / 4);
    if (areaW <= 0 || areaH <= 0) return;
    let w, h;
    if (baseW <= areaW && baseH <= areaH) {
      const scale = Math.max(1, Math.min(Math.floor(areaW / baseW), Math.floor(areaH / baseH)));
      w = baseW * scale; h = baseH * scale;
    } else if (areaW * baseH <= areaH * baseW) {
      w = areaW; h = Math.max(1, Math.floor(areaW * baseH / baseW));
    } else {
      h = areaH; w = Math.max(1, Math.floor(areaH * baseW / baseH));
    }
    canvas.style.width = w / dpr + 'px';
    canvas.style.height = h / dpr + 'px';
    // Crisp where the picture is a whole multiple of the frame both ways; smoothed where the 4:3
    // tube stretches it unevenly, as the window does.
    canvas.classList.toggle('crisp', w % fw === 0 && h % fh === 0);
  };
  window.addEventListener('resize', layout);
  // Each frame comes with the moment it is due (the engine runs a little ahead of the wall clock) and is
  // drawn then, by one timer for the earliest, straight onto a canvas that goes to the screen without
  // waiting for the page's animation frames: a still picture costs nothing, a ticker only its rows.
  // No two draws come closer than a display refresh: a frame shown for less would never reach the screen,
  // and the next draw brings its rows along.
  const REFRESH_MS = 1000 / 60, SLACK_MS = 2;
  const pending = [];
  let lastDrawn = -Infinity;
  const paint = (frames) => {
    if (!image || !frames.length) return;
    let first = Infinity, last = -1;
    for (const frame of frames) {
      image.data.set(frame.rows, frame.first * image.width * 4);
      first = Math.min(first, frame.first);
      last = Math.max(last, frame.last);
    }
    context.putImageData(image, 0, 0, 0, first, image.width, last - first + 1);
    lastDrawn = performance.now();
    page.draws++;
    page.rows += last - first + 1;
  };
  const drawAt = () => (pending.length ? Math.max(pending[0].due, lastDrawn + REFRESH_MS) : Infinity);
  const drawUpTo = (until) => {
    if (drawAt() > until) return;
    let due = 0;
    while (due < pending.length && pending[due].due <= until) due++;
    paint(pending.splice(0, due));
  };
  const draw = () => {
    paint(pending.splice(0));
    arm();
  };

  // ---- the engine's waits: one timer to its next moment, cut short by the reader's input ----
  // The page keeps one timer, for whichever comes first of the engine's wake-up and the next draw, and
  // does in that wake-up of the page what falls due soon after: a frame a few milliseconds early, the
  // engine's wake-up up to 20 (it only runs that much further ahead, which its clock allows for).
  const FRAME_EARLY_MS = 4, ENGINE_EARLY_MS = 20;
  let sleeper = null, timer = null;
  const wake = () => {
    const { wakeUp } = sleeper;
    sleeper = null;
    wakeUp();
  };
  const arm = () => {
    clearTimeout(timer);
    timer = null;
    const at = Math.min(sleeper ? sleeper.end : Infinity, drawAt());
    if (at < Infinity) timer = setTimeout(onTimer, Math.max(0, at - performance.now()));
  };
  function onTimer() {
    timer = null;
    const now = performance.now();
    page.wakes++;
    drawUpTo(now + FRAME_EARLY_MS);
    if (sleeper && sleeper.end <= now + ENGINE_EARLY_MS) wake();
    arm();
  }
  page.sleep = (ms, wakeUp) => {
    page.sleeps++;
    sleeper = { end: performance.now() + Math.max(0, ms), wakeUp };
    arm();
  };
  // Called from inside the engine's own input calls: the wake-up runs once they have returned.
  page.inputQueued = () => {
    if (sleeper) queueMicrotask(() => { if (sleeper) { wake(); arm(); } });
  };

  page.frame = (pointer, width, height, first, last, dueMs) => {
    if (!image || image.width !== width || image.height !== height) {
      draw();
      canvas.width = width;
      canvas.height = height;
      image = new ImageData(width, height);
      first = 0;
      last = height - 1;
      layout();
    }
    const from = first * width * 4, to = (last + 1) * width * 4, now = performance.now(), due = now + dueMs;
    // A frame due before those waiting (the answer to the reader's input) takes them along.
    if (pending.length && pending[pending.length - 1].due > due) {
      for (const frame of pending) frame.due = due;
    }
    if (!pending.length && Math.max(due, lastDrawn + REFRESH_MS) <= now + SLACK_MS) {
      paint([{ first, last, rows: Module.HEAPU8.subarray(pointer + from, pointer + to) }]);
    } else {
      pending.push({ due, first, last, rows: Module.HEAPU8.slice(pointer + from, pointer + to) });
      arm();
    }
    page.frames++;
    if (page.firstFrameMs === null) {
      page.firstFrameMs = performance.now() - startedAt;
      if (!textView) overlay.hidden = true;
    }
  };
  page.screenshotTaken = (path) => {
    draw();
    const name = path.split('/').pop();
    page.shots[name] = canvas.toDataURL('image/png');
    page.shotMs[name] = performance.now() - startedAt;
  };
  page.mouseShown = (shown) => canvas.classList.toggle('no-pointer', shown);
  page.screenTitle = (text) => {
    $('announce').textContent = text;
    page.announced.push(text);
  };

  // ---- sound ----
  page.startAudio = (rate) => { sound.create(rate); sound.unlock(); };
  page.audioSamples = (pointer, count) => sound.samples(Module.HEAPU8.buffer.slice(pointer, pointer + count * 2));
  for (const type of ['keydown', 'pointerdown', 'pointerup', 'touchend', 'click'])
    window.addEventListener(type, () => sound.unlock(), true);
  $('mute').setAttribute('aria-pressed', String(sound.muted));
  $('mute').addEventListener('click', () => {
    sound.setMuted(!sound.muted);
    $('mute').setAttribute('aria-pressed', String(sound.muted));
  });
  $('volume').value = String(Math.round(sound.volume * 100));
  $('volume').addEventListener('input', (e) => sound.setVolume(e.target.value / 100));

  // ---- page controls ----
  $('fullscreen').addEventListener('click', async () => {
    if (document.fullscreenElement) { document.exitFullscreen(); return; }
    try {
      await document.documentElement.requestFullscreen();
      // Where the browser allows it, Esc stays the magazine's in fullscreen.
      if (navigator.keyboard && navigator.keyboard.lock) await navigator.keyboard.lock(['Escape']).catch(() => {});
    } catch (e) { /* refused: the page stays as it is */ }
    canvas.focus();
  });
  document.addEventListener('fullscreenchange', () => {
    $('fullscreen').textContent = document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen';
    layout();
  });
  const showKeys = (on) => {
    $('keys').hidden = !on;
    $('show-keys').setAttribute('aria-pressed', String(on));
    layout();
  };
  $('show-keys').addEventListener('click', () => showKeys($('keys').hidden));
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) showKeys(true);
  window.addEventListener('touchstart', () => { if ($('keys').hidden && !page.keysShownOnce) { page.keysShownOnce = true; showKeys(true); } },
                          { passive: true, once: true });

  // ---- the browser's storage and the reader's downloads ----
  page.persist = () => {
    if (page.syncing) { syncAgain = true; return; }
    page.syncing = true;
    FS.syncfs(false, (error) => {
      page.syncing = false;
      if (error) append('Your settings could not be kept in this browser: ' + error + '\n');
      else page.persisted++;
      if (syncAgain) { syncAgain = false; page.persist(); }
    });
  };
  // The magazine writes its settings when the options menu closes: kept in the browser's storage at that
  // moment, and again when the page goes away.
  const watchWrites = () => {
    const written = (path) => {
      if (!path) return;
      if (path.startsWith(SAVED + '/')) page.persist();
      else filesWritten = true;
    };
    const write = FS.write, close = FS.close, rename = FS.rename;
    FS.write = function (stream, ...rest) { stream.zebWritten = true; return write.call(this, stream, ...rest); };
    FS.close = function (stream) {
      const wrote = stream.zebWritten, path = stream.path;
      const result = close.call(this, stream);
      if (wrote) written(path);
      return result;
    };
    FS.rename = function (from, to) { const result = rename.call(this, from, to); written(to); return result; };
  };
  page.takeFilesWritten = () => { const was = filesWritten; filesWritten = false; return was; };
  const onLeave = () => { if (page.started && window.FS) page.persist(); };
  window.addEventListener('pagehide', onLeave);
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') onLeave(); });

  page.offerDownload = (name, bytes) => {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = name;
    fileList.append(link);
    if (!textView) link.click();
    page.downloads.push({ name, size: bytes.length, text: new TextDecoder('latin1').decode(bytes) });
  };
  page.output = (handle, text) => append(text);

  // ---- the text version, for screen readers and plain reading ----
  const CP437 = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧' +
                '╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  const fromCp437 = (bytes) => {
    let text = '';
    for (const b of bytes) text += b < 128 ? String.fromCharCode(b) : CP437[b - 128];
    return text.replace(/\r\n?/g, '\n').replace(/\x1a$/, '');
  };
  const showTextVersion = () => {
    const name = FS.readdir(READER).find((n) => /\.txt$/i.test(n));
    if (!name) { fail('The text version was not written. Reload the page to try again.'); return; }
    const article = $('text-version');
    const heading = document.createElement('h1');
    heading.textContent = title + ', the text version';
    const back = document.createElement('a');
    back.href = location.pathname;
    back.textContent = 'Back to the magazine';
    const pre = document.createElement('pre');
    pre.textContent = fromCp437(FS.readFile(READER + '/' + name));
    article.replaceChildren(heading, back, pre);
    article.hidden = false;
    overlay.hidden = true;
    canvas.hidden = true;
    article.focus();
    page.textVersion = pre.textContent;
  };

  // ---- the engine's end, whichever way it comes ----
  const plainMessage = () => {
    const last = page.log.trim().split('\n').filter(Boolean).pop() || '';
    return last.replace(/^\S*this\.program:\s*/, '').replace(/\/saved\/|\/reader\//g, '').replace(/^zebrolux[^:]*:\s*/, '');
  };
  const ended = (status) => {
    input.running = false;
    page.ended = status;
    if (page.failure) return;
    if (status === 0 && textView) { showTextVersion(); return; }
    if (status === 0) { show('The issue has ended. Reload the page to read it again.', { button: 'reload' }); return; }
    const said = plainMessage();
    if (/not a Zebrolux issue|damaged|truncated|cut short/i.test(said)) {
      fail(`This copy of ${title} is damaged or incomplete, so it cannot be read. Reload the page to fetch it again; ` +
           'if that does not help, the file on the server is damaged: ask whoever publishes the issue for a good copy.');
    } else {
      fail(`The issue stopped with an error${said ? ': ' + said : ''}. Reload the page to start it again.`);
    }
  };
  const crashed = (what) => {
    if (page.failure || page.ended !== null) return;
    page.ended = -1;
    const detail = String(what && what.message || what || '').replace(/\s+/g, ' ').slice(0, 160);
    fail(`The issue stopped: the engine ran into a fault it cannot go on from (${detail || 'no detail'}). ` +
         'Reload the page to start again; if it happens at the same place again, the issue itself is at fault: tell its publisher.');
  };
  // Only the engine's own faults end the page; an error of some other script (an extension's) does not.
  const engineFault = (error, file) => error instanceof WebAssembly.RuntimeError || /zebrolux/.test(file || '');
  window.addEventListener('error', (e) => { if (page.started && engineFault(e.error, e.filename)) crashed(e.error || e.message); });
  window.addEventListener('unhandledrejection', (e) => { if (page.started && engineFault(e.reason)) crashed(e.reason); });

  // ---- start ----
  async function prepare() {
    FS.mkdir(SAVED);
    FS.mount(IDBFS, {}, SAVED);
    FS.mkdir(READER);
    FS.mkdir(SCENARIO);
    await new Promise((resolve) => FS.syncfs(true, (error) => {
      if (error) append('The settings kept in this browser could not be read: ' + error + '\n');
      resolve();
    }));
    const served = await issueFetched;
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
    if (textView) args.push('--speed=fast', '--audio=off');
    for (const name of ['speed', 'clock', 'machine', 'audio']) if (params.has(name)) args.push('--' + name + '=' + params.get(name));
    if (params.has('script')) {
      const script = params.get('script').split('/').pop();
      FS.writeFile(SCENARIO + '/' + script, await fetchBytes(params.get('script'), null, 'The scenario'));
      args.push('--script=' + SCENARIO + '/' + script);
    }
    args.push(issuePath);
    if (textView) args.push('/txtfile');
    else if (params.has('args')) args.push(...params.get('args').split(' ').filter(Boolean));
    FS.chdir(READER);
    watchWrites();
    return args;
  }

  const run = () => {
    if (page.started || page.failure) return;
    page.started = true;
    input.running = !textView;
    overlay.hidden = page.firstFrameMs !== null;
    if (textView) show(`Writing the text version of ${title}…`);
    canvas.focus({ preventScroll: true });
    try {
      Module.callMain(page.args);
    } catch (e) {
      if (!(e && e.name === 'ExitStatus')) crashed(e);
    }
  };
  // Browsers let sound start only after a gesture: the reader starts the magazine with one (a key, a
  // click, a touch), unless the browser allows sound already or the page is driven by a script.
  const offerStart = () => {
    // An audio output made before any gesture only earns a warning in the console: it is made with the
    // gesture that starts the magazine, or at once where a script drives the page.
    const wantSound = params.get('audio') !== 'off' && !textView;
    if (automated || textView) {
      if (wantSound) sound.create(48000);
      run();
      return;
    }
    show(`${title} is ready. Press any key, click or tap to start reading, with sound.`, { button: 'start' });
    const go = (event) => {
      if (page.started) return;
      if (event.type === 'keydown' && (event.ctrlKey || event.altKey || event.metaKey || event.code === 'Tab')) return;
      if (event.type === 'keydown') event.preventDefault();
      if (wantSound) sound.create(48000);
      sound.unlock();
      for (const type of ['keydown', 'pointerup', 'touchend']) window.removeEventListener(type, go, true);
      run();
    };
    for (const type of ['keydown', 'pointerup', 'touchend']) window.addEventListener(type, go, true);
    $('start').focus();
  };

  if (location.protocol === 'file:') {
    fail(`This page cannot run from a file on your disk: the browser will not let it read the issue beside it. ` +
         `Serve the folder with a web server, for example "python3 -m http.server -d FOLDER", and open http://localhost:8000/.`);
    return;
  }
  show(`Loading ${title}…`);
  showProgress();
  // The issue comes down beside the engine, not after it.
  const issueFetched = fetchBytes(issueName, 'issue', `The issue's file ${issueName}`);
  issueFetched.catch(() => {});

  window.Module = {
    canvas,
    zebPage: page,
    print: (text) => append(text + '\n'),
    printErr: (text) => append(text + '\n'),
    // The engine's module is fetched here, so that its bytes count on the progress bar.
    instantiateWasm(imports, success) {
      fetchBytes('zebrolux.wasm', 'engine', "The engine's file zebrolux.wasm")
        .then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((result) => success(result.instance, result.module))
        .catch((error) => fail(error.message.includes('zebrolux.wasm') ? error.message
          : `The engine could not start in this browser (${error.message}). A browser from the last few years is needed.`));
      return {};
    },
    preRun: [() => {
      addRunDependency('zebrolux-issue');
      prepare().then((args) => { page.args = args; removeRunDependency('zebrolux-issue'); })
        .catch((error) => fail(error.message));
    }],
    onRuntimeInitialized() {
      if (page.failure) return;
      showProgress();
      offerStart();
    },
    onExit: ended,
    onAbort: crashed,
  };

  const engine = document.createElement('script');
  engine.src = 'zebrolux.js';
  engine.onerror = () => fail("The engine's file zebrolux.js is missing on the server. Copy the whole folder that zeb-build --web wrote onto the server.");
  document.body.append(engine);
  document.title = title;
})();
