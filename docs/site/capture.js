// Takes the pictures of the built site in headless Chromium, for CONTRIBUTING.md and a change's
// review: the front page, a guide and a page of the reference (DeclareField, with its parameters
// and its link back to the guide), each in a window of 1280 x 900.
//
//   ./dev.sh docs && ./dev.sh web     (the site, and puppeteer-core in build-web/npm/), then
//   NODE_PATH=build-web/npm/node_modules node docs/site/capture.js build-docs/html docs
'use strict';

const path = require('node:path');
const url = require('node:url');

const {findBrowser, launch} = require('../../web/e2e/browsers.js');
const puppeteer = require('puppeteer-core');

// Each picture: the file it is taken into, the page, and the heading or member brought to the top
// of the window (none: the page's top).
const PICTURES = [
  {file: 'site-front.png', page: 'index.html', show: null},
  {file: 'site-guide.png', page: 'host.html', show: 'Keys in a field'},
  {file: 'site-reference.png', page: 'namespacevellumix.html', show: 'DeclareField()'},
];

async function main() {
  const [site, out] = process.argv.slice(2);
  if (!site || !out) {
    console.error('usage: node docs/site/capture.js SITE_DIR OUT_DIR');
    process.exit(2);
  }
  const executablePath = findBrowser('chromium');
  if (!executablePath) throw new Error('no Chromium to take the pictures with');
  const browser = await launch(puppeteer, 'chromium', executablePath);
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 900});
    for (const p of PICTURES) {
      await page.goto(url.pathToFileURL(path.resolve(site, p.page)).href, {waitUntil: 'load'});
      // The tree of pages on the left is filled in by a script once the page has loaded: whole
      // when it names the last of the guides.
      await page.waitForFunction(
          () => [...document.querySelectorAll('#nav-tree-contents a')]
              .some((a) => a.textContent === 'The design'),
          {timeout: 20000});
      // and shown when it has slid open (Doxygen's script animates it with jQuery).
      await page.waitForFunction(() => !window.jQuery || window.jQuery(':animated').length === 0,
                                 {timeout: 20000});
      if (p.show) {
        // The heading (a guide's section, a member's title) that holds the text, at the top of
        // the page's scrolling content.
        const found = await page.evaluate((text) => {
          const all = [...document.querySelectorAll('h1, h2, h3, h2.memtitle, td.memname')];
          const hit = all.find((e) => e.textContent.includes(text));
          if (hit) hit.scrollIntoView({block: 'start'});
          return Boolean(hit);
        }, p.show);
        if (!found) throw new Error(p.page + ': no heading with "' + p.show + '"');
      }
      await page.screenshot({path: path.join(out, p.file)});
      console.log('taken: ' + path.join(out, p.file));
    }
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
