// The sample issue's page in headless chromium: the same frames as the headless desktop build at the
// same virtual times, an option kept across a reload, sound reaching the page's audio output.
// usage: node browser_test.mjs WEB_FOLDER ZEBROLUX_ENGINE
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { decodePng } from './png.mjs';
import { launch, serve, waitFor } from './harness.mjs';
import { inputChecks } from './input_checks.mjs';
import { pageChecks } from './page_checks.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [site, engine] = process.argv.slice(2);
if (!site || !engine) { console.error('usage: node browser_test.mjs WEB_FOLDER ZEBROLUX_ENGINE'); process.exit(2); }
if (!fs.existsSync(path.join(site, 'index.html'))) {
  console.error(`no web folder at ${site}: run scripts/build-web first`);
  process.exit(1);
}
const issueName = fs.readFileSync(path.join(site, 'index.html'), 'utf8').match(/data-issue="([^"]+)"/)[1];
const scenarios = Object.fromEntries(['tour.scn', 'option-set.scn', 'option-kept.scn', 'ends.scn', 'save.scn']
  .map((n) => [n, path.join(here, n)]));
const clock = '2026-01-01T12:00:00';
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zeb-web-test-'));
let failures = 0;

// ZEB_WEB_ONLY=words runs only the checks whose names hold them (while working on one).
async function check(name, body) {
  if (process.env.ZEB_WEB_ONLY && !name.includes(process.env.ZEB_WEB_ONLY)) return;
  const started = Date.now();
  try {
    await body();
    console.log(`ok   ${name} (${Date.now() - started} ms)`);
  } catch (error) {
    failures++;
    console.log(`FAIL ${name}: ${error.message}`);
  }
}

// The page runs a scenario to its end; its status is the scenario's.
async function runScenario(page, url, script, extra = '') {
  await page.goto(`${url}?script=${script}&clock=${clock}${extra}`);
  const status = await waitFor(page, () => window.zebPage && window.zebPage.ended !== null && { s: window.zebPage.ended },
                               240000, `${script} to end`);
  if (status.s !== 0) throw new Error(`${script} ended with status ${status.s}: ${await page.evaluate(() => zebPage.log)}`);
}

const server = await serve(site, scenarios);
const chromium = await launch();
try {
  const page = await chromium.browser.newPage();

  await check('frames identical to the headless build', async () => {
    const shots = ['title.png', 'menu.png', 'article.png', 'scrolled.png'];
    execFileSync(engine, ['--video=none', `--clock=${clock}`, `--script=${scenarios['tour.scn']}`,
                          path.resolve(site, issueName)], { cwd: work, stdio: 'pipe', timeout: 240000 });
    await runScenario(page, server.url, 'tour.scn');
    const taken = await page.evaluate(() => zebPage.shots);
    for (const shot of shots) {
      if (!taken[shot]) throw new Error(`the page took no ${shot}`);
      const webBytes = Buffer.from(taken[shot].split(',')[1], 'base64');
      fs.writeFileSync(path.join(work, 'web-' + shot), webBytes);
      const web = decodePng(webBytes), desktop = decodePng(fs.readFileSync(path.join(work, shot)));
      if (web.width !== desktop.width || web.height !== desktop.height)
        throw new Error(`${shot}: canvas ${web.width}x${web.height}, headless ${desktop.width}x${desktop.height}`);
      let differ = 0, first = -1;
      for (let i = 0; i < web.rgb.length; i += 3)
        if (web.rgb[i] !== desktop.rgb[i] || web.rgb[i + 1] !== desktop.rgb[i + 1] || web.rgb[i + 2] !== desktop.rgb[i + 2]) {
          if (first < 0) first = i / 3;
          differ++;
        }
      if (differ) throw new Error(`${shot}: ${differ} pixels differ, the first at (${first % web.width}, ` +
                                  `${Math.floor(first / web.width)}); both kept in ${work}`);
    }
    const distinct = new Set(shots.map((s) => taken[s]));
    if (distinct.size !== shots.length) throw new Error('two stops of the tour showed the same frame');
  });

  await check('an option kept across a reload', async () => {
    await runScenario(page, server.url, 'option-set.scn', '&args=/nointro');
    await waitFor(page, () => zebPage.persisted >= 1 && !zebPage.syncing, 10000, 'the settings to reach IndexedDB');
    await page.reload();
    await runScenario(page, server.url, 'option-kept.scn', '&args=/nointro');
  });

  await check('sound reaches the page audio', async () => {
    await page.goto(`${server.url}?autostart&args=/nointro`);
    await waitFor(page, () => zebPage.audio.started && zebSound.context.state === 'running', 10000, 'the audio to start');
    await waitFor(page, () => zebPage.audio.nonSilent > 4800, 20000, 'a tenth of a second of sound');
  });
  await check('a saved article arrives as a download with the desktop\'s bytes', async () => {
    execFileSync(engine, ['--video=none', `--clock=${clock}`, `--script=${scenarios['save.scn']}`,
                          path.resolve(site, issueName), '/nointro'], { cwd: work, stdio: 'pipe', timeout: 240000 });
    const desktop = fs.readFileSync(path.join(work, 'DOS.TXT')).toString('latin1');
    // At the reader's pace, so that the file is offered while the magazine runs on, not at its end.
    await page.goto(`${server.url}?script=save.scn&clock=${clock}&speed=real&args=/nointro`);
    const runningStill = await waitFor(page, () => zebPage.downloads.length > 0 && { running: zebPage.ended === null },
                                       60000, 'a download');
    if (!runningStill.running) throw new Error('the file was offered only when the magazine ended');
    const offered = await page.evaluate(() => zebPage.downloads);
    const saved = offered.find((d) => d.name === 'DOS.TXT');
    if (!saved) throw new Error(`offered: ${offered.map((d) => d.name).join(', ') || 'nothing'}`);
    if (saved.text !== desktop) throw new Error(`DOS.TXT: ${saved.size} bytes on the page, ${desktop.length} on the desktop`);
  });
  await page.close();

  const context = { check, browser: chromium.browser, site, issueName, scenarios, engine, work, here };
  await pageChecks(context);
  await inputChecks(context);
} finally {
  await chromium.close();
  server.close();
}
if (failures === 0) fs.rmSync(work, { recursive: true, force: true });
process.exit(failures ? 1 : 0);
