// The system's chromium, headless, on a fresh profile, against a web folder served from this process.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.scn': 'text/plain' };

// Serves the web folder at / and extra files (scenarios) by name.
export function serve(site, extra = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = extra[name] ?? path.join(site, path.basename(name));
    fs.readFile(file, (error, bytes) => {
      if (error) { response.writeHead(404); response.end(); return; }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
      response.end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () =>
    resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() })));
}

export async function launch(chromium = process.env.ZEB_CHROMIUM || '/usr/bin/chromium') {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zeb-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--no-first-run', '--disable-sync', `--user-data-dir=${profile}`,
                '--autoplay-policy=no-user-gesture-required', '--remote-debugging-pipe'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
  const browser = await puppeteer.launch({ executablePath: chromium, ignoreDefaultArgs: true, args, pipe: true });
  return {
    browser,
    async close() { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); },
  };
}

// Waits for a condition on the page's zebPage object, polling.
export async function waitFor(page, predicate, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await page.evaluate(predicate);
    if (value) return value;
    if (Date.now() > deadline) {
      const log = await page.evaluate(() => window.zebPage && window.zebPage.log);
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}; page log:\n${log}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}
