// The page's cost to an idle reader beside the window's, in the same run: the issue at real speed with
// its sound on, left on the menu and on a still article for ten seconds of wall time after it settled;
// the CPU time of the whole browser (every process it started) as a share of one core. Then the window's
// own figures from bench/window_idle_cpu.sh (the same scenes; skipped where there is no Xvfb).
// usage: node bench/web_idle_cpu.mjs [WEB_FOLDER] [ISSUE]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serve, treeCpuSeconds, untilScreen } from '../tests/web/harness.mjs';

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
    const before = await page.evaluate(() => ({ sleeps: zebPage.sleeps, draws: zebPage.draws, rows: zebPage.rows, dropouts: zebSound.stats.dropouts }));
    const cpuBefore = treeCpuSeconds(browserPid), wallBefore = Date.now();
    await new Promise((r) => setTimeout(r, measureMs));
    const cpu = treeCpuSeconds(browserPid) - cpuBefore, wall = (Date.now() - wallBefore) / 1000;
    const after = await page.evaluate(() => ({ sleeps: zebPage.sleeps, draws: zebPage.draws, rows: zebPage.rows, dropouts: zebSound.stats.dropouts }));
    results.push({ scene: scene.name, share: cpu / wall * 100, wakeups: (after.sleeps - before.sleeps) / wall,
                   draws: (after.draws - before.draws) / wall, rows: (after.rows - before.rows) / wall,
                   dropouts: after.dropouts - before.dropouts });
  }
} finally {
  await chromium.close();
  server.close();
}
for (const r of results)
  console.log(`web    ${r.scene.padEnd(12)} ${r.share.toFixed(2).padStart(6)}% of one core ` +
              `(${r.wakeups.toFixed(1)} wake-ups/s, ${r.draws.toFixed(1)} draws/s, ${r.rows.toFixed(0)} rows/s, ` +
              `${r.dropouts} sound dropouts)`);
if (fs.existsSync(issue)) {
  try {
    const window = execFileSync(path.join(here, 'window_idle_cpu.sh'), [issue, '--audio=on'], { encoding: 'utf8', timeout: 120000 });
    for (const line of window.trim().split('\n')) console.log('window ' + line);
  } catch (e) {
    console.log('window: not measured (' + e.message.split('\n')[0] + ')');
  }
}
