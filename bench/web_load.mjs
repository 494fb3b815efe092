// The web page's load time to its first frame and to the first menu frame (real speed, as a reader
// opens it), and the size of what the browser fetches. usage: node bench/web_load.mjs [WEB_FOLDER]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serve, waitFor } from '../tests/web/harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const site = process.argv[2] || path.join(root, 'build/web/ZEB-29');
const menuUp = path.join(fs.mkdtempSync(path.join(root, 'build/bench-web-')), 'menu-up.scn');
fs.writeFileSync(menuUp, 'until text "Press F1 for Options" within 60s\nscreenshot menu.png\n');
const server = await serve(site, { 'menu-up.scn': menuUp });
const chromium = await launch();
const runs = [];
try {
  const page = await chromium.browser.newPage();
  for (let i = 0; i < 3; ++i) {
    const started = Date.now();
    await page.goto(`${server.url}?script=menu-up.scn&speed=real&args=/nointro`);
    await waitFor(page, () => zebPage.shotMs['menu.png'], 60000, 'the menu');
    runs.push(await page.evaluate(() => ({ first: zebPage.firstFrameMs, menu: zebPage.shotMs['menu.png'] })));
    runs.at(-1).wall = Date.now() - started;
  }
} finally {
  await chromium.close();
  server.close();
  fs.rmSync(path.dirname(menuUp), { recursive: true, force: true });
}
const kb = (name) => (fs.statSync(path.join(site, name)).size / 1024).toFixed(0) + ' KiB';
const issue = fs.readFileSync(path.join(site, 'index.html'), 'utf8').match(/data-issue="([^"]+)"/)[1];
console.log(`engine: zebrolux.wasm ${kb('zebrolux.wasm')}, zebrolux.js ${kb('zebrolux.js')}; issue data ${kb(issue)}`);
for (const r of runs)
  console.log(`first frame ${r.first.toFixed(0)} ms, first menu frame ${r.menu.toFixed(0)} ms (navigation to menu ${r.wall} ms)`);
