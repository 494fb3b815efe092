// The system's chromium, headless, on a fresh profile, against a web folder served from this process.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.scn': 'text/plain',
                '.css': 'text/css', '.svg': 'image/svg+xml', '.zs': 'text/plain' };

// Serves the web folder at / and extra files (scenarios) by name. Options: gzip sends a file's NAME.gz
// where there is one (as a server set up by the folder's README does); missing names a file to answer 404
// for; served counts the bytes sent.
export function serve(site, extra = {}, options = {}) {
  const stats = { sent: 0, gzipped: 0 };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = extra[name] ?? path.join(site, path.basename(name));
    const gz = options.gzip && !extra[name] && fs.existsSync(file + '.gz') &&
               /gzip/.test(request.headers['accept-encoding'] || '');
    if (options.missing && options.missing.includes(path.basename(name))) { response.writeHead(404); response.end(); return; }
    fs.readFile(gz ? file + '.gz' : file, (error, bytes) => {
      if (error) { response.writeHead(404); response.end(); return; }
      const headers = { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' };
      if (gz) { headers['Content-Encoding'] = 'gzip'; stats.gzipped++; }
      stats.sent += bytes.length;
      response.writeHead(200, headers);
      response.end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () =>
    resolve({ url: `http://127.0.0.1:${server.address().port}/`, stats, close: () => server.close() })));
}

// autoplay: false launches a browser that, as a reader's, holds sound back until a gesture.
export async function launch({ chromium = process.env.ZEB_CHROMIUM || '/usr/bin/chromium', autoplay = true } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zeb-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--no-first-run', '--disable-sync', `--user-data-dir=${profile}`, '--remote-debugging-pipe'];
  args.push(autoplay ? '--autoplay-policy=no-user-gesture-required' : '--autoplay-policy=user-gesture-required');
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
  const browser = await puppeteer.launch({ executablePath: chromium, ignoreDefaultArgs: true, args, pipe: true });
  return {
    browser,
    profile,
    async close() { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); },
  };
}

// The CPU time (user and system, in seconds) of a process and everything it started.
export function treeCpuSeconds(rootPid) {
  const ticks = 100;  // USER_HZ on Linux
  const all = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      all.push({ pid: +entry, ppid: +fields[1], cpu: (+fields[11] + +fields[12]) / ticks });
    } catch (e) { /* gone meanwhile */ }
  }
  const inTree = new Set([rootPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of all) if (!inTree.has(p.pid) && inTree.has(p.ppid)) { inTree.add(p.pid); grew = true; }
  }
  return all.filter((p) => inTree.has(p.pid)).reduce((sum, p) => sum + p.cpu, 0);
}

// Waits for a condition on the page's zebPage object, polling.
export async function waitFor(page, predicate, timeoutMs, what, arg) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await page.evaluate(predicate, arg);
    if (value) return value;
    if (Date.now() > deadline) {
      const log = await page.evaluate(() => window.zebPage && window.zebPage.log);
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}; page log:\n${log}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The page's screen as the program shows it (25 rows of text; empty in a graphics mode).
export const screenText = (page) => page.evaluate(() => window.zebPage && zebPage.started
  ? Module.UTF8ToString(Module._zeb_web_screen_text()) : '');
export const untilScreen = (page, text, timeoutMs = 60000) => waitFor(page, (t) => window.zebPage &&
  zebPage.started && Module.UTF8ToString(Module._zeb_web_screen_text()).includes(t), timeoutMs,
  `the screen to show "${text}"`, text);
