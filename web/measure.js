// Measures the demo's page in headless Chromium, served by the plain static server (serve.js):
//   - from keydown to the cells drawn (the page's canvas holding the key's effect), and to the
//     next animation frame (the one that shows it), over 40 keys typed as a person would: their
//     median and maximum;
//   - the main thread's busy time while the program waits for a key, over 3 seconds (Chromium's
//     own count of the time its main thread spent in tasks), with the cursor blinking;
//   - the bytes the page transfers, as served and gzipped (level 9), file by file;
//   - the response headers the page got (no cross-origin isolation asked for) and whether any
//     request went to another origin.
//
//   ./dev.sh web measure      or      NODE_PATH=build-web/npm/node_modules node web/measure.js build-web/site
'use strict';

const zlib = require('node:zlib');
const fs = require('node:fs');
const path = require('node:path');

const {start} = require('./serve.js');
const {findChromium, launchOptions} = require('./e2e/chromium.js');
const {chromium} = require('playwright-core');

const IDLE_MS = 3000;
const WAIT_MS = 20000;

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
}

async function main() {
  const site = process.argv[2];
  if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
    console.error('usage: node web/measure.js SITE_DIR');
    process.exit(2);
  }
  const server = await start({'/': site}, 0);
  const origin = 'http://127.0.0.1:' + server.port;
  const browser = await chromium.launch(launchOptions(findChromium()));
  const page = await browser.newPage({viewport: {width: 1500, height: 880}});
  const responses = [];
  const foreign = [];
  page.on('request', (r) => {
    if (new URL(r.url()).origin !== origin && !r.url().startsWith('data:')) foreign.push(r.url());
  });
  page.on('response', (r) => responses.push({url: r.url(), headers: r.headers()}));
  await page.goto(origin + '/');
  const settle = () => page.waitForFunction(() => window.vellumix.waiting(), null,
                                            {timeout: WAIT_MS});
  await settle();

  // Each key's times, from its keydown: to the end of the draw the page made for it, and to the
  // start of the next animation frame after that.
  await page.evaluate(() => {
    window.frames_ = [];
    window.addEventListener('keydown', (e) => {
      requestAnimationFrame(() => window.frames_.push(performance.now() - e.timeStamp));
    });
  });
  const typed = [...'abcdefghijklmnopqrstuvwx', 'Home', ...Array(8).fill('ArrowRight'), 'End',
                 ...Array(4).fill('ArrowLeft'), 'Backspace', 'Backspace'];
  const drawn = [];
  for (const key of typed) {
    await page.keyboard.press(key);
    await settle();
    const t = await page.evaluate(() => window.vellumix.timing());
    if (!(t.drawn >= t.key)) throw new Error('no draw after ' + key);
    drawn.push(t.drawn - t.key);
  }
  await page.waitForFunction((n) => window.frames_.length >= n, typed.length, {timeout: WAIT_MS});
  const frames = await page.evaluate(() => window.frames_);

  // Busy time while waiting: Chromium's TaskDuration counts the main thread's time in tasks.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const busy = async () => {
    const {metrics} = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value * 1000;
  };
  const before = await busy();
  await page.waitForTimeout(IDLE_MS);
  const idle = (await busy()) - before;
  const stillWaiting = await page.evaluate(() => window.vellumix.waiting());
  const isolated = await page.evaluate(() => window.crossOriginIsolated);

  await browser.close();
  server.server.close();

  const files = server.requests.filter((r) => r.status === 200).map((r) => {
    const name = r.path === '/' ? 'index.html' : r.path.slice(1);
    const data = fs.readFileSync(path.join(site, name));
    return {name, bytes: r.bytes, gzipped: zlib.gzipSync(data, {level: 9}).length};
  });
  const total = files.reduce((a, f) => ({bytes: a.bytes + f.bytes, gzipped: a.gzipped + f.gzipped}),
                             {bytes: 0, gzipped: 0});
  const headerNames = new Set();
  for (const r of responses) for (const name of Object.keys(r.headers)) headerNames.add(name);

  const ms = (v) => v.toFixed(2) + ' ms';
  console.log('Keydown to cells drawn, ' + drawn.length + ' keys: median ' + ms(median(drawn)) +
              ', max ' + ms(Math.max(...drawn)));
  console.log('Keydown to the next frame, ' + frames.length + ' keys: median ' +
              ms(median(frames)) + ', max ' + ms(Math.max(...frames)));
  console.log('Main thread busy while waiting for a key: ' + ms(idle) + ' in ' + IDLE_MS / 1000 +
              ' s (still waiting: ' + stillWaiting + ')');
  console.log('Transfer of the demo page:');
  for (const f of files) {
    console.log('  ' + f.name.padEnd(16) + String(f.bytes).padStart(8) + ' bytes' +
                String(f.gzipped).padStart(8) + ' gzipped');
  }
  console.log('  ' + 'total'.padEnd(16) + String(total.bytes).padStart(8) + ' bytes' +
              String(total.gzipped).padStart(8) + ' gzipped (' + (total.gzipped / 1024).toFixed(1) +
              ' KiB; budget 150 KB)');
  console.log('Response headers: ' + [...headerNames].sort().join(', ') +
              '; crossOriginIsolated: ' + isolated);
  console.log('Requests to another origin: ' + (foreign.length ? foreign.join(' ') : 'none'));
  const ok = idle <= 10 && total.gzipped <= 150 * 1000 && foreign.length === 0 && !isolated;
  process.exit(ok ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
