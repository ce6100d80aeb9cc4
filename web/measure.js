// Measures the demo's page in headless Chromium and Firefox (each where it is installed), served
// compressed by the site's own static server (serve.js), in several runs, each in a fresh
// browser context with nothing cached:
//   - the bytes of the first load on the wire (every byte the server wrote for it, headers
//     included, the files compressed as the browser asked), and the files one by one;
//   - from keydown to the cells drawn (the page's canvas holding the key's effect), and to the
//     next animation frame (the one that shows it), over 40 keys typed as a person would;
//   - from the input event to the cells drawn, over 24 characters sent as a soft keyboard sends
//     them, as input events alone (Chromium: its DevTools protocol's insertText; Firefox: the
//     editing command insertText, puppeteer's sendCharacter there);
//   - in Chromium, the main thread's busy time while the program waits for a key, over 3
//     seconds (its own count of the time its main thread spent in tasks), the cursor blinking;
//   - the response headers the page got (no cross-origin isolation asked for) and whether any
//     request went to another origin.
// Each figure is the median of the runs (the times: the median of each run's median), with the
// range of the runs beside it.
//
// With --record FILE the figures are also written to FILE as JSON: the record the documentation's
// figures are written from (docs/site/regions.py), which ./dev.sh web measure keeps in
// docs/measured/web.json.
//
//   ./dev.sh web measure
//   NODE_PATH=build-web/npm/node_modules node web/measure.js build-web/site [--record FILE]
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {start} = require('./serve.js');
const {ENGINES, findBrowser, launch} = require('./e2e/browsers.js');
const puppeteer = require('puppeteer-core');

const RUNS = 5;
const IDLE_MS = 3000;
const WAIT_MS = 20000;
// What the first load may cost on the wire (web.first_load_budget checks it too).
const WIRE_BUDGET = 60000;
const TYPED = [...'abcdefghijklmnopqrstuvwx', 'Home', ...Array(8).fill('ArrowRight'), 'End',
               ...Array(4).fill('ArrowLeft'), 'Backspace', 'Backspace'];
// Typed over the same field from its start, as input events.
const INSERTED = 'zyxwvutsrqponmlkjihgfedc';

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One run in a fresh context of `browser`: its figures.
async function run(browser, engine, server, origin) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1280, height: 800});
  const foreign = [];
  const headers = new Set();
  page.on('request', (r) => {
    if (new URL(r.url()).origin !== origin && !r.url().startsWith('data:')) foreign.push(r.url());
  });
  page.on('response', (r) => { for (const name of Object.keys(r.headers())) headers.add(name); });
  const first = server.requests.length;
  await page.goto(origin + '/');
  const settle = () => page.waitForFunction(() => window.vellumix.waiting(), {timeout: WAIT_MS});
  await settle();
  const files = server.requests.slice(first).map((r) => ({...r}));

  // Each key's times, from its keydown: to the end of the draw the page made for it, and to the
  // start of the next animation frame after that.
  await page.evaluate(() => {
    window.frames_ = [];
    window.addEventListener('keydown', (e) => {
      requestAnimationFrame(() => window.frames_.push(performance.now() - e.timeStamp));
    });
  });
  const drawn = [];
  for (const key of TYPED) {
    await page.keyboard.press(key);
    await settle();
    const t = await page.evaluate(() => window.vellumix.timing());
    if (!(t.drawn >= t.key)) throw new Error('no draw after ' + key);
    drawn.push(t.drawn - t.key);
  }
  await page.waitForFunction((n) => window.frames_.length >= n, {timeout: WAIT_MS}, TYPED.length);
  const frames = await page.evaluate(() => window.frames_);

  // Each character's time from its input event to the end of the draw the page made for it.
  await page.keyboard.press('Home');
  await settle();
  const cdp = engine === 'chromium' ? await page.createCDPSession() : null;
  const inserted = [];
  for (const ch of INSERTED) {
    if (cdp) await cdp.send('Input.insertText', {text: ch});
    else await page.keyboard.sendCharacter(ch);
    await settle();
    const t = await page.evaluate(() => window.vellumix.timing());
    if (!(t.drawn >= t.key)) throw new Error('no draw after the input of ' + ch);
    inserted.push(t.drawn - t.key);
  }
  const field = (await page.evaluate(() => window.vellumix.screen()))[9].slice(40, 40 + 24);
  if (field !== INSERTED) throw new Error('the input events typed ' + field);

  // Busy time while waiting: Chromium's TaskDuration counts the main thread's time in tasks.
  let idle = null;
  if (cdp) {
    await cdp.send('Performance.enable');
    const busy = async () => {
      const {metrics} = await cdp.send('Performance.getMetrics');
      return metrics.find((m) => m.name === 'TaskDuration').value * 1000;
    };
    const before = await busy();
    await sleep(IDLE_MS);
    idle = (await busy()) - before;
    if (!(await page.evaluate(() => window.vellumix.waiting()))) throw new Error('not waiting');
  }
  const isolated = await page.evaluate(() => window.crossOriginIsolated);
  await context.close();
  return {files, wire: files.reduce((a, f) => a + f.wire, 0), drawn, frames, inserted, idle,
          isolated, foreign, headers};
}

// Figures rounded as a record keeps them: to the hundredth of a millisecond.
const round2 = (v) => Math.round(v * 100) / 100;
const spread = (values) =>
  ({median: round2(median(values)), min: round2(Math.min(...values)), max: round2(Math.max(...values))});

// The file a request was for, in the site: "/" is the index.
const fileOf = (site, p) => path.join(site, p === '/' ? 'index.html' : p.slice(1));

async function main() {
  const args = process.argv.slice(2);
  const at = args.indexOf('--record');
  const recordFile = at >= 0 ? args.splice(at, 2)[1] : null;
  const site = args[0];
  if (!site || !fs.existsSync(path.join(site, 'index.html')) || (at >= 0 && !recordFile)) {
    console.error('usage: node web/measure.js SITE_DIR [--record FILE]');
    process.exit(2);
  }
  const cpus = os.cpus();
  const record = {command: './dev.sh web measure', date: new Date().toISOString().slice(0, 10),
                  machine: cpus.length + ' processors, ' + cpus[0].model.trim(), runs: RUNS,
                  keys: TYPED.length, inserted: INSERTED.length, idle_s: IDLE_MS / 1000,
                  budget: WIRE_BUDGET, engines: {}};
  const server = await start({'/': site}, 0);
  const origin = 'http://127.0.0.1:' + server.port;
  let ok = true;
  const ms = (v) => v.toFixed(2) + ' ms';
  const range = (values, f) => f(Math.min(...values)) + ' to ' + f(Math.max(...values));
  for (const engine of Object.keys(ENGINES)) {
    const executablePath = findBrowser(engine);
    if (!executablePath) {
      console.log(engine + ': not installed, not measured');
      continue;
    }
    const browser = await launch(puppeteer, engine, executablePath);
    const version = await browser.version();
    const runs = [];
    try {
      for (let i = 0; i < RUNS; i++) runs.push(await run(browser, engine, server, origin));
    } finally {
      await browser.close();
    }
    console.log(engine + ' ' + version + ', ' + RUNS + ' runs (median, and the runs\' range):');
    const wires = runs.map((r) => r.wire);
    console.log('  the demo\'s first load on the wire: ' + median(wires) + ' bytes (' +
                range(wires, String) + '; budget ' + WIRE_BUDGET + ')');
    for (const f of runs[0].files) {
      const all = runs.map((r) => (r.files.find((g) => g.path === f.path) || {wire: 0}).wire);
      console.log('    ' + f.path.padEnd(16) + String(median(all)).padStart(7) + ' bytes, ' +
                  (f.encoding || 'not compressed') + ', ' + f.bytes + ' bytes of body');
    }
    const drawn = runs.map((r) => median(r.drawn));
    const frames = runs.map((r) => median(r.frames));
    console.log('  keydown to cells drawn, ' + TYPED.length + ' keys: median ' +
                ms(median(drawn)) + ' (' + range(drawn, ms) + '), max ' +
                ms(Math.max(...runs.flatMap((r) => r.drawn))));
    console.log('  keydown to the next frame: median ' + ms(median(frames)) + ' (' +
                range(frames, ms) + '), max ' + ms(Math.max(...runs.flatMap((r) => r.frames))));
    const inserted = runs.map((r) => median(r.inserted));
    console.log('  input event to cells drawn, ' + INSERTED.length + ' characters: median ' +
                ms(median(inserted)) + ' (' + range(inserted, ms) + '), max ' +
                ms(Math.max(...runs.flatMap((r) => r.inserted))));
    if (engine === 'chromium') {
      const idle = runs.map((r) => r.idle);
      console.log('  main thread busy while waiting for a key: ' + ms(median(idle)) + ' in ' +
                  IDLE_MS / 1000 + ' s (' + range(idle, ms) + ')');
      ok = ok && median(idle) <= 10;
    }
    const foreign = runs.flatMap((r) => r.foreign);
    const isolated = runs.some((r) => r.isolated);
    const headers = new Set(runs.flatMap((r) => [...r.headers]));
    const files = {};
    for (const f of runs[0].files) {
      const wire = median(runs.map((r) => (r.files.find((g) => g.path === f.path) || {wire: 0}).wire));
      const name = path.basename(fileOf(site, f.path));
      files[name] = {wire, encoding: f.encoding || 'none', body: f.bytes,
                     size: fs.statSync(fileOf(site, f.path)).size,
                     share: Math.round((100 * wire) / median(wires))};
    }
    record.engines[engine] = {
      version, first_load: spread(wires), files,
      drawn: {...spread(drawn), worst: round2(Math.max(...runs.flatMap((r) => r.drawn)))},
      frame: {...spread(frames), worst: round2(Math.max(...runs.flatMap((r) => r.frames)))},
      inserted: {...spread(inserted),
                 worst: round2(Math.max(...runs.flatMap((r) => r.inserted)))},
      headers: [...headers].sort(), isolated, foreign,
    };
    if (engine === 'chromium') record.engines[engine].busy = spread(runs.map((r) => r.idle));
    console.log('  response headers: ' + [...headers].sort().join(', ') +
                '; crossOriginIsolated: ' + isolated);
    console.log('  requests to another origin: ' + (foreign.length ? foreign.join(' ') : 'none'));
    ok = ok && median(wires) <= WIRE_BUDGET && foreign.length === 0 && !isolated;
  }
  server.server.close();
  if (recordFile) {
    fs.writeFileSync(recordFile, JSON.stringify(record, null, 2) + '\n');
    console.log('record written to ' + recordFile);
  }
  process.exit(ok ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
