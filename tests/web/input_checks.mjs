// The reader's side of the page: settings kept across a quick reload and a page close, a key tap shorter
// than a frame, the first click where it was made, focus handed back to the page, and a phone: sound
// started by the first touch, the key strip moving the highlight, portrait and landscape.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, screenText, serve, untilScreen, waitFor } from './harness.mjs';

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const rowsOf = (text, count) => text.split('\n').slice(0, count).map((r) => r.trimEnd());

// Where a piece of text stands on the text screen, as a point on the page over its middle.
async function pointOver(page, words) {
  const rows = (await screenText(page)).split('\n');
  const row = rows.findIndex((r) => r.includes(words));
  if (row < 0) throw new Error(`"${words}" is not on the screen`);
  const column = [...rows[row]].join('').indexOf(words) + 2;
  const box = await page.evaluate(() => { const b = document.getElementById('screen').getBoundingClientRect(); return { x: b.x, y: b.y, w: b.width, h: b.height }; });
  return { x: box.x + (column + 0.5) * box.w / 80, y: box.y + (row + 0.5) * box.h / 25 };
}

// A hash of picture rows first..last of the canvas.
const canvasRows = (page, first, last) => page.evaluate((a, b) => {
  const c = document.getElementById('screen');
  const data = c.getContext('2d').getImageData(0, a, c.width, b - a + 1).data;
  let h = 0x811c9dc5;
  for (let i = 0; i < data.length; i += 4) h = Math.imul(h ^ (data[i] ^ data[i + 1] << 8 ^ data[i + 2] << 16), 0x01000193);
  return h >>> 0;
}, first, last);

async function openOptions(page) {
  await untilScreen(page, 'Press F1 for Options');
  await pause(800);
  await page.keyboard.press('F1');
  await untilScreen(page, 'OPTIONS', 10000);
  await pause(500);
}

export async function inputChecks({ check, browser, site, issueName, scenarios, engine, work, here }) {
  const server = await serve(site, scenarios);
  const start = `${server.url}?autostart&args=/nointro`;

  await check('settings kept across a reload 300 ms after the options close, and a page close', async () => {
    const context = await browser.createBrowserContext();  // storage of its own
    try {
      let page = await context.newPage();
      await page.goto(start);
      await openOptions(page);
      await untilScreen(page, 'Rotate Music [OFF/on]', 5000);
      for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowRight']) { await page.keyboard.press(key); await pause(150); }
      await untilScreen(page, 'Rotate Music [off/ON]', 5000);
      await page.keyboard.press('Escape');
      await untilScreen(page, 'Press F1 for Options', 10000);
      await pause(300);
      await page.reload();
      await openOptions(page);
      await untilScreen(page, 'Rotate Music [off/ON]', 5000);
      // Then the brightness down one step, and the page closed right after the menu.
      const before = (await screenText(page)).match(/Brightness.*\]/);
      for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowLeft']) { await page.keyboard.press(key); await pause(150); }
      await pause(300);
      const changed = (await screenText(page)).match(/Brightness.*\]/);
      if (!before || !changed || before[0] === changed[0]) throw new Error(`the brightness did not move: ${before} ${changed}`);
      await page.keyboard.press('Escape');
      await untilScreen(page, 'Press F1 for Options', 10000);
      await pause(300);
      await page.close({ runBeforeUnload: true });
      page = await context.newPage();
      await page.goto(start);
      await openOptions(page);
      await untilScreen(page, changed[0], 5000);
      await untilScreen(page, 'Rotate Music [off/ON]', 5000);
    } finally {
      await context.close();
    }
  });

  await check('a key tap shorter than a frame pages as a PC key press does', async () => {
    execFileSync(engine, ['--video=none', `--script=${path.join(here, 'article-tap.scn')}`, path.resolve(site, issueName), '/nointro'],
                 { cwd: work, stdio: 'pipe', timeout: 120000 });
    const expected = rowsOf(fs.readFileSync(path.join(work, 'paged.txt'), 'utf8'), 24);
    const page = await browser.newPage();
    await page.goto(start);
    await untilScreen(page, 'Press F1 for Options');
    await pause(1000);
    await page.keyboard.press('KeyA');
    await page.keyboard.press('Enter');
    await untilScreen(page, 'CODING: FIXED POINT ARITHMETIC', 10000);
    await pause(2000);
    // Press and release in one task of the page, as an on-screen keyboard sends them: both wait for the
    // machine's next retrace together.
    await page.evaluate(() => {
      for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, { code: 'PageDown', key: 'PageDown' }));
    });
    await pause(2000);
    const seen = rowsOf(await screenText(page), 24);
    await page.close();
    const differ = expected.findIndex((row, i) => row !== seen[i]);
    if (differ >= 0) throw new Error(`row ${differ + 1} after the tap: "${seen[differ]}", a PC shows "${expected[differ]}"`);
  });

  await check('the first click lands where it was made; Ctrl+F10 hands the keyboard back to the page', async () => {
    const page = await browser.newPage();
    await page.goto(start);
    await untilScreen(page, 'Press F1 for Options');
    await pause(1000);
    const at = await pointOver(page, 'Coding: fixed');
    const cdp = await page.target().createCDPSession();
    for (const type of ['mousePressed', 'mouseReleased'])
      await cdp.send('Input.dispatchMouseEvent', { type, x: at.x, y: at.y, button: 'left', clickCount: 1 });
    await untilScreen(page, 'CODING: FIXED POINT ARITHMETIC', 10000);
    await cdp.detach();
    await page.keyboard.down('Control');
    await page.keyboard.press('F10');
    await page.keyboard.up('Control');
    const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
    if (focused !== 'fullscreen') throw new Error(`focus is on "${focused}"`);
    await page.close();
  });

  await check('a phone: the first touch starts the sound, the key strip moves the highlight, a tap opens an item, mute rests the sound, both ways round', async () => {
    const phone = await launch({ autoplay: false });
    try {
      const page = await phone.browser.newPage();
      const noise = [];
      page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') noise.push(m.text()); });
      await page.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
                           userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
      await page.goto(`${server.url}?args=/nointro`);
      await waitFor(page, () => !document.getElementById('start').hidden, 60000, 'the start button');
      if (await page.evaluate(() => zebSound.running())) throw new Error('sound ran before any gesture (the test browser allows it)');
      await page.touchscreen.tap(195, 300);
      await waitFor(page, () => zebPage.started && zebSound.running(), 10000, 'the sound to start on the touch');
      await untilScreen(page, 'Press F1 for Options');
      await pause(1500);
      if (await page.evaluate(() => document.getElementById('keys').hidden)) throw new Error('no key strip on a touch screen');
      const items = [11 * 16, 13 * 16 - 1];  // the picture rows of the first two items
      const before = await canvasRows(page, ...items);
      const down = await page.evaluate(() => { const b = document.querySelector('#keys [data-code="ArrowDown"]').getBoundingClientRect(); return { x: b.x + b.width / 2, y: b.y + b.height / 2 }; });
      await page.touchscreen.tap(down.x, down.y);
      await pause(800);
      const after = await canvasRows(page, ...items);
      if (before === after) throw new Error('the highlight did not move');
      if (noise.length) throw new Error('the console said: ' + noise.join('; '));
      // Muted, the sound output rests (and costs nothing); the choice outlives the page.
      await page.touchscreen.tap(...Object.values(await page.evaluate(() => {
        const b = document.getElementById('mute').getBoundingClientRect();
        return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
      })));
      await waitFor(page, () => zebSound.context.state === 'suspended' && localStorage.getItem('zebrolux-muted') === '1',
                    5000, 'the muted sound to rest');
      // A tap on a menu item opens it, as a click does.
      const item = await pointOver(page, 'Coding: fixed');
      await page.touchscreen.tap(item.x, item.y);
      await untilScreen(page, 'CODING: FIXED POINT ARITHMETIC', 10000);
      for (const [w, h] of [[390, 844], [844, 390]]) {
        await page.setViewport({ width: w, height: h, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
        await pause(300);
        const fit = await page.evaluate(() => {
          const inside = (el) => { const b = el.getBoundingClientRect(); return b.left >= 0 && b.top >= 0 && b.right <= innerWidth + 0.5 && b.bottom <= innerHeight + 0.5; };
          const c = document.getElementById('screen').getBoundingClientRect();
          return { canvas: inside(document.getElementById('screen')), keys: inside(document.getElementById('keys')), width: c.width };
        });
        if (!fit.canvas || !fit.keys || fit.width < Math.min(w, h) * 0.5) throw new Error(`${w}x${h}: ${JSON.stringify(fit)}`);
      }
    } finally {
      await phone.close();
    }
  });

  server.close();
}
