// What the page says and serves: a failure of each kind as a sentence with what to do, an issue that
// ends, a clean console, the issue's title, the text version, the compressed folder, the progress bar,
// and a picture drawn only when it changes.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { serve, untilScreen, waitFor } from './harness.mjs';

const overlayText = (page) => page.evaluate(() => !document.getElementById('overlay').hidden &&
  document.getElementById('message').textContent);
const untilOverlay = (page, pattern, what) => waitFor(page, (source) => {
  const box = document.getElementById('overlay');
  return !box.hidden && new RegExp(source).test(document.getElementById('message').textContent) &&
         document.getElementById('message').textContent;
}, 60000, what, pattern.source);

// A copy of the web folder with one file changed or left out.
function alteredSite(site, change) {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'zeb-web-site-'));
  for (const name of fs.readdirSync(site)) fs.copyFileSync(path.join(site, name), path.join(copy, name));
  change(copy);
  return copy;
}

export async function pageChecks({ check, browser, site, issueName, scenarios }) {
  const page = await browser.newPage();
  const server = await serve(site, scenarios);

  await check('a clean console, the issue\'s title, the screen named for assistive technology', async () => {
    const noise = [];
    const listen = {
      console: (m) => { if (m.type() === 'error' || m.type() === 'warning') noise.push(`console.${m.type()}: ${m.text()}`); },
      pageerror: (e) => noise.push('page error: ' + e.message),
      response: (r) => { if (r.status() >= 400) noise.push(`${r.status()} ${r.url()}`); },
    };
    for (const [event, handler] of Object.entries(listen)) page.on(event, handler);
    await page.goto(`${server.url}?autostart&args=/nointro`);
    await untilScreen(page, 'Press F1 for Options');
    await page.keyboard.press('KeyA');
    await page.keyboard.press('Enter');
    await untilScreen(page, 'CODING: FIXED POINT ARITHMETIC');
    await waitFor(page, () => zebPage.announced.includes('CODING: FIXED POINT ARITHMETIC'), 5000, 'the live region to name the article');
    for (const [event, handler] of Object.entries(listen)) page.off(event, handler);
    if (noise.length) throw new Error('the console and network said:\n' + noise.join('\n'));
    const seen = await page.evaluate(() => ({
      title: document.title, label: document.getElementById('screen').getAttribute('aria-label'),
      live: document.getElementById('announce').getAttribute('aria-live'),
      outputShown: (document.getElementById('output').open = true, getComputedStyle(document.getElementById('log')).position),
      scrolls: document.documentElement.scrollHeight > innerHeight,
    }));
    if (seen.title !== 'ZEB ISSUE #29') throw new Error(`the page is titled "${seen.title}"`);
    if (!/ZEB ISSUE #29/.test(seen.label || '')) throw new Error(`the canvas is named "${seen.label}"`);
    if (seen.live !== 'polite') throw new Error('no live region');
    if (seen.outputShown !== 'absolute' || seen.scrolls) throw new Error('the program\'s output takes room in the page');
  });

  await check('an issue that ends says so, and how to read it again', async () => {
    await page.goto(`${server.url}?script=ends.scn&args=/nointro`);
    const said = await untilOverlay(page, /has ended/, 'the end to be told');
    if (!/Reload/.test(said)) throw new Error(`said: ${said}`);
  });

  const failures = [
    { name: 'a damaged issue', change: (dir) => fs.truncateSync(path.join(dir, issueName), 200000),
      expect: /damaged or incomplete.*Reload/ },
    { name: 'a missing issue', change: (dir) => fs.rmSync(path.join(dir, issueName)), expect: new RegExp(`${issueName}.*missing on the server`) },
    { name: 'a missing engine module', change: (dir) => fs.rmSync(path.join(dir, 'zebrolux.wasm')), expect: /zebrolux\.wasm is missing/ },
    { name: 'a missing engine script', change: (dir) => fs.rmSync(path.join(dir, 'zebrolux.js')), expect: /zebrolux\.js is missing/ },
  ];
  for (const failure of failures) {
    await check(`${failure.name} is told in a sentence with what to do`, async () => {
      const copy = alteredSite(site, failure.change);
      const altered = await serve(copy, scenarios);
      try {
        await page.goto(`${altered.url}?autostart&args=/nointro`);
        const said = await untilOverlay(page, failure.expect, failure.name);
        if (/this\.program|\/saved\/|undefined/.test(said)) throw new Error(`internal names in: ${said}`);
        if (await page.evaluate(() => document.getElementById('reload').hidden)) throw new Error('no way to reload offered');
      } finally {
        altered.close();
        fs.rmSync(copy, { recursive: true, force: true });
      }
    });
  }

  await check('a fault inside the engine is told, not left silent', async () => {
    await page.goto(`${server.url}?autostart&args=/nointro`);
    await untilScreen(page, 'Press F1 for Options');
    // A read far outside the engine's memory traps as a stack overflow deep in a bank's walk does.
    await page.evaluate(() => setTimeout(() => Module._zeb_web_key(0x7ffffff0, 0, 1)));
    const said = await untilOverlay(page, /stopped/, 'the fault to be told');
    if (!/Reload/.test(said)) throw new Error(`said: ${said}`);
  });

  await check('a page opened from the disk says it needs a web server', async () => {
    await page.goto(pathToFileURL(path.join(site, 'index.html')).href);
    await untilOverlay(page, /web server/, 'the file:// message');
  });

  await check('loading shows a progress bar with the bytes and the total', async () => {
    const cdp = await page.target().createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 20, downloadThroughput: 4e6 / 8, uploadThroughput: 1e6 });
    try {
      await page.goto(`${server.url}?autostart&args=/nointro`);
      const shown = await waitFor(page, () => {
        const text = document.getElementById('progress-text').textContent;
        return /^[\d.]+ [KM]B of [\d.]+ MB$/.test(text) && !/^0 KB/.test(text) && text;
      }, 30000, 'the progress bar to move');
      const total = await page.evaluate(() => +document.getElementById('progress').max);
      const onDisk = fs.statSync(path.join(site, issueName)).size + fs.statSync(path.join(site, 'zebrolux.wasm')).size;
      if (total !== onDisk) throw new Error(`the bar counts to ${total}, the files hold ${onDisk} (${shown})`);
    } finally {
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      await cdp.detach();
    }
  });

  await check('the folder served compressed runs the issue', async () => {
    const packed = await serve(site, scenarios, { gzip: true });
    try {
      await page.goto(`${packed.url}?autostart&args=/nointro`);
      await untilScreen(page, 'Press F1 for Options');
      if (packed.stats.gzipped < 3) throw new Error(`only ${packed.stats.gzipped} files went out compressed`);
      const plain = ['zebrolux.wasm', issueName].reduce((n, f) => n + fs.statSync(path.join(site, f)).size, 0);
      const gz = ['zebrolux.wasm', issueName].reduce((n, f) => n + fs.statSync(path.join(site, f + '.gz')).size, 0);
      if (gz > plain * 0.6) throw new Error(`compressed ${gz} of ${plain} bytes`);
      if (!/gzip_static/.test(fs.readFileSync(path.join(site, 'README.txt'), 'utf8'))) throw new Error('no word for servers');
    } finally {
      packed.close();
    }
  });

  await check('the text version reads as a page', async () => {
    await page.goto(`${server.url}?view=text`);
    const text = await waitFor(page, () => zebPage.textVersion, 120000, 'the text version');
    for (const words of ['CODING: FIXED POINT ARITHMETIC', 'Your 386 has no mathematics coprocessor'])
      if (!text.includes(words)) throw new Error(`the text version lacks "${words}"`);
    if (await page.evaluate(() => document.getElementById('text-version').hidden)) throw new Error('the text is not shown');
  });

  await check('the ticker is drawn by itself, without animation frames; a still article draws nothing', async () => {
    const idle = await browser.newPage();
    await idle.evaluateOnNewDocument(() => {
      window.animationFramesAsked = 0;
      const ask = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (f) => { window.animationFramesAsked++; return ask(f); };
    });
    const counts = () => idle.evaluate(() => ({ draws: zebPage.draws, sleeps: zebPage.sleeps, wakes: zebPage.wakes,
                                                  asked: window.animationFramesAsked }));
    const over = async (ms) => {
      const before = await counts();
      await new Promise((r) => setTimeout(r, ms));
      const after = await counts();
      return Object.fromEntries(Object.keys(after).map((k) => [k, after[k] - before[k]]));
    };
    try {
      await idle.goto(`${server.url}?autostart&speed=real&args=/nointro`);
      await untilScreen(idle, 'Press F1 for Options');
      const menu = await over(1000);
      if (menu.draws < 10 || menu.asked !== 0)
        throw new Error(`on the menu, a second: ${menu.draws} draws, ${menu.asked} animation frames asked for`);
      await idle.keyboard.press('KeyA');
      await idle.keyboard.press('Enter');
      await untilScreen(idle, 'CODING: FIXED POINT ARITHMETIC');
      await new Promise((r) => setTimeout(r, 3000));
      const still = await over(1000);
      if (still.draws !== 0 || still.wakes > still.sleeps + 1)
        throw new Error(`on a still article, a second: ${still.draws} draws, ${still.wakes} timer wake-ups for ${still.sleeps} sleeps`);
    } finally {
      await idle.close();
    }
  });

  server.close();
  await page.close();
}
