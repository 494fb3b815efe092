// The page's cost to an idle reader beside the window's, in the same run: the issue at real speed with
// its sound on, left on the menu and on a still article for ten seconds of wall time after it settled;
// the CPU time of the whole browser (every process it started) as a share of one core. Then the window's
// own figures from bench/window_idle_cpu.sh (the same scenes; skipped where there is no Xvfb).
// With --floors it measures instead what the same browser costs for the parts alone: a blank page, an
// audio output playing through an AudioWorklet, an oscillator or buffers queued ahead, and a canvas whose
// rows change 27 times a second (the menu's ticker) with and without the page's animation frames.
// usage: node bench/web_idle_cpu.mjs [WEB_FOLDER] [ISSUE] | node bench/web_idle_cpu.mjs --floors
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serve, treeCpuSeconds, untilScreen } from '../tests/web/harness.mjs';

// Where the browser's time goes, by what its threads do: the page's own work (its main thread: the
// engine and the page's script), the sound (the audio thread, the output device and the audio service)
// and the picture (compositing and rasterising, in the renderer and the GPU process).
const PARTS = [['page', /^chromium$/], ['sound', /Audio/], ['picture', /Compositor|VizCompositor|ThreadPoolForeg|CrGpuMain/]];
function threadCpuSeconds(rootPid) {
  const parts = { page: 0, sound: 0, picture: 0, other: 0 };
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = +stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(+entry);
    } catch (e) { /* gone meanwhile */ }
  }
  const tree = [rootPid];
  for (let i = 0; i < tree.length; ++i) tree.push(...(children.get(tree[i]) || []));
  for (const pid of tree) {
    let renderer = false;
    try { renderer = /--type=renderer/.test(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8')); } catch (e) { continue; }
    let tasks = [];
    try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch (e) { continue; }
    for (const task of tasks) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const found = PARTS.find(([part, pattern]) => pattern.test(name) && (part !== 'page' || renderer));
        parts[found ? found[0] : 'other'] += (+fields[11] + +fields[12]) / 100;
      } catch (e) { /* gone meanwhile */ }
    }
  }
  return parts;
}

const percent = (seconds, wall) => (seconds / wall * 100).toFixed(1) + '%';
async function measure(browserPid, wait) {
  const cpuBefore = treeCpuSeconds(browserPid), partsBefore = threadCpuSeconds(browserPid), wallBefore = Date.now();
  await wait();
  const cpu = treeCpuSeconds(browserPid) - cpuBefore, wall = (Date.now() - wallBefore) / 1000;
  const partsAfter = threadCpuSeconds(browserPid);
  const parts = Object.keys(partsAfter).map((k) => `${k} ${percent(partsAfter[k] - partsBefore[k], wall)}`);
  return { share: cpu / wall * 100, wall, parts: parts.join(', ') };
}

const FLOOR_AUDIO = `const context = new AudioContext({ sampleRate: 48000, latencyHint: 'playback' });`;
const FLOORS = {
  'blank page': '',
  'audio worklet': `${FLOOR_AUDIO}
    context.audioWorklet.addModule('floor-worklet.js').then(() => new AudioWorkletNode(context, 'floor',
      { numberOfInputs: 0, outputChannelCount: [1] }).connect(context.destination));`,
  'oscillator': `${FLOOR_AUDIO} const o = context.createOscillator(); o.connect(context.destination); o.start();`,
  'buffers queued ahead': `${FLOOR_AUDIO} let at = 0;
    const queue = () => { while (at < context.currentTime + 1) {
      const b = context.createBuffer(1, 24000, 48000), d = b.getChannelData(0);
      for (let i = 0; i < d.length; ++i) d[i] = Math.sin(i / 20) * 0.1;
      const s = context.createBufferSource(); s.buffer = b; s.connect(context.destination);
      at = Math.max(at, context.currentTime + 0.05); s.start(at); at += 0.5; } };
    queue(); setInterval(queue, 500);`,
  'canvas rows, 27/s': 'ROWS(false)',
  'canvas rows, 27/s in animation frames': 'ROWS(true)',
};
const ROWS = `const ROWS = (inFrames) => {
    const canvas = document.createElement('canvas'); canvas.width = 720; canvas.height = 400;
    canvas.style.width = '714px'; document.body.append(canvas);
    const context = canvas.getContext('2d', { alpha: false, desynchronized: !inFrames }), image = new ImageData(720, 400);
    let k = 0;
    const draw = () => { k++; for (let i = 0; i < 720 * 16 * 4; ++i) image.data[360 * 720 * 4 + i] = (i + k) & 255;
                         context.putImageData(image, 0, 0, 0, 360, 720, 16); };
    setInterval(() => inFrames ? requestAnimationFrame(draw) : draw(), 1000 / 27); };`;
async function floors() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zeb-floors-'));
  fs.writeFileSync(path.join(dir, 'floor-worklet.js'), "registerProcessor('floor', class extends AudioWorkletProcessor " +
                   '{ process(i, o) { o[0][0].fill(0.01); return true; } });');
  const names = Object.keys(FLOORS);
  names.forEach((name, i) => fs.writeFileSync(path.join(dir, `floor${i}.html`),
    `<!doctype html><body style="margin:0;background:#000"><script>${ROWS}\n${FLOORS[name]}</script></body>`));
  const server = await serve(dir);
  const chromium = await launch();
  try {
    const page = await chromium.browser.newPage();
    for (const [i, name] of names.entries()) {
      await page.goto(`${server.url}floor${i}.html`);
      await new Promise((r) => setTimeout(r, 3000));
      const r = await measure(chromium.browser.process().pid, () => new Promise((done) => setTimeout(done, measureMs)));
      console.log(`floor  ${name.padEnd(38)} ${r.share.toFixed(2).padStart(6)}% of one core (${r.parts})`);
    }
  } finally {
    await chromium.close();
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
const site = process.argv[2] || path.join(root, 'build/web/ZEB-29');
const issue = process.argv[3] || path.join(root, 'build/ZEB-29');
const scripts = { 'menu.zs': path.join(here, 'scripts/menu.zs'), 'still_page.zs': path.join(here, 'scripts/still_page.zs') };
const scenes = [
  { name: 'menu', script: 'menu.zs', settle: 4000, ready: 'Press F1 for Options' },
  { name: 'still_page', script: 'still_page.zs', settle: 5000, ready: 'CODING: FIXED POINT ARITHMETIC' },
];
const measureMs = 10000;
if (process.argv[2] === '--floors') {
  await floors();
  process.exit(0);
}

const server = await serve(site, scripts);
const chromium = await launch();
const results = [];
try {
  const page = await chromium.browser.newPage();
  const browserPid = chromium.browser.process().pid;
  for (const scene of scenes) {
    await page.goto(`${server.url}?script=${scene.script}&speed=real${process.env.ZEB_WEB_EXTRA || ""}&args=/nointro`);
    await untilScreen(page, scene.ready);
    await new Promise((r) => setTimeout(r, scene.settle));
    const before = await page.evaluate(() => ({ sleeps: zebPage.sleeps, wakes: zebPage.wakes, draws: zebPage.draws, rows: zebPage.rows, dropouts: zebSound.stats.dropouts }));
    const { share, wall, parts } = await measure(browserPid, () => new Promise((r) => setTimeout(r, measureMs)));
    const after = await page.evaluate(() => ({ sleeps: zebPage.sleeps, wakes: zebPage.wakes, draws: zebPage.draws, rows: zebPage.rows, dropouts: zebSound.stats.dropouts }));
    results.push({ scene: scene.name, share, wakeups: (after.sleeps - before.sleeps) / wall,
                   timers: (after.wakes - before.wakes) / wall,
                   draws: (after.draws - before.draws) / wall, rows: (after.rows - before.rows) / wall,
                   dropouts: after.dropouts - before.dropouts, parts });
  }
} finally {
  await chromium.close();
  server.close();
}
for (const r of results)
  console.log(`web    ${r.scene.padEnd(12)} ${r.share.toFixed(2).padStart(6)}% of one core ` +
              `(${r.wakeups.toFixed(1)} engine wake-ups/s, ${Number.isNaN(r.timers) ? '' : r.timers.toFixed(1) + ' page timers/s, '}${r.draws.toFixed(1)} draws/s, ${r.rows.toFixed(0)} rows/s, ` +
              `${r.dropouts} sound dropouts)\n       ${''.padEnd(12)} ${r.parts}`);
if (fs.existsSync(issue)) {
  try {
    const window = execFileSync(path.join(here, 'window_idle_cpu.sh'), [issue, '--audio=on'], { encoding: 'utf8', timeout: 120000 });
    for (const line of window.trim().split('\n')) console.log('window ' + line);
  } catch (e) {
    console.log('window: not measured (' + e.message.split('\n')[0] + ')');
  }
}
