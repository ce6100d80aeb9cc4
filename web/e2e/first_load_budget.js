// Fails when the demo page's first load is more than BUDGET bytes on the wire: every byte the
// server wrote for it (status lines, headers and bodies, the files compressed as the browser
// asked), as headless Chromium loads it from web/serve.js with nothing in its cache, until the
// program waits for its first key. The budget is set, and said why, where the test is added
// (web/CMakeLists.txt).
//
//   node web/e2e/first_load_budget.js SITE_DIR BUDGET
//
// Exit status: 0 within the budget, 1 over it, 77 puppeteer-core or Chromium is missing.
'use strict';

const {start} = require('../serve.js');
const {findBrowser, launch} = require('./browsers.js');

const WAIT_MS = 20000;

async function main() {
  const [site, budgetArg] = process.argv.slice(2);
  const budget = Number(budgetArg);
  if (!site || !(budget > 0)) {
    console.error('usage: node first_load_budget.js SITE_DIR BUDGET');
    process.exit(2);
  }
  let puppeteer;
  try {
    puppeteer = require('puppeteer-core');
  } catch (e) {
    console.log('puppeteer-core is not installed (./dev.sh web installs it): skipped');
    process.exit(77);
  }
  const executablePath = findBrowser('chromium');
  if (!executablePath) {
    console.log('no chromium on PATH (set VELLUMIX_CHROMIUM): skipped');
    process.exit(77);
  }
  const server = await start({'/': site}, 0);
  const browser = await launch(puppeteer, 'chromium', executablePath);
  try {
    const page = await browser.newPage();
    await page.goto('http://127.0.0.1:' + server.port + '/');
    await page.waitForFunction(() => window.vellumix.waiting(), {timeout: WAIT_MS});
  } finally {
    await browser.close();
    server.server.close();
  }
  let total = 0;
  for (const r of server.requests) {
    console.log(r.path.padEnd(16) + String(r.wire).padStart(8) + ' bytes on the wire (' +
                (r.encoding || 'not compressed') + ', ' + r.status + ')');
    total += r.wire;
  }
  const verdict = total <= budget ? 'within' : (total - budget) + ' bytes over';
  console.log('the first load: ' + total + ' bytes, ' + verdict + ' its budget of ' + budget);
  process.exit(total <= budget ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
