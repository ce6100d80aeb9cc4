// The web pages in headless Chromium, driven by playwright-core with real key events (the
// browser's own input path, as a person's keys take): the demo typed through as the tmux test
// types it (tests/e2e/demo_e2e.sh), every editing key and every ending; the customer example;
// a console error reported and left with a key; the drawing of every glyph, colour and blink; and
// the site served by a plain static server with nothing fetched from any other origin. It takes
// the screenshot of the demo for the docs.
//
//   node web/e2e/browser_e2e.js SITE_DIR TEST_PAGES_DIR OUT_DIR
//
// Waits are on window.vellumix.waiting() (the program waiting for a key) and exitStatus(), never
// on a change of the screen, and every wait is bounded. Exit status: 0 passed, 1 failed, 77
// playwright-core or Chromium is missing (ctest: skipped).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test, before, after} = require('node:test');

const {start} = require('../serve.js');
const {findChromium, launchOptions} = require('./chromium.js');

let chromium;
try {
  ({chromium} = require('playwright-core'));
} catch (e) {
  console.log('playwright-core is not installed (./dev.sh web installs it): skipped');
  process.exit(77);
}
const executablePath = findChromium();
if (!executablePath) {
  console.log('no chromium on PATH (set VELLUMIX_CHROMIUM): skipped');
  process.exit(77);
}
const [siteDir, testPagesDir, outDir] = process.argv.slice(2);
if (!siteDir || !testPagesDir || !outDir) {
  console.error('usage: node browser_e2e.js SITE_DIR TEST_PAGES_DIR OUT_DIR');
  process.exit(2);
}

// Generous: a loaded machine with two cores starts a browser slowly.
const WAIT_MS = 20000;
const PALETTE = [
  '000000', '0000aa', '00aa00', '00aaaa', 'aa0000', 'aa00aa', 'aa5500', 'aaaaaa',
  '555555', '5555ff', '55ff55', '55ffff', 'ff5555', 'ff55ff', 'ffff55', 'ffffff',
];

let server;
let browser;
let origin;
const foreignRequests = [];
const isolationHeaders = [];

before(async () => {
  server = await start({'/': siteDir, '/test/': testPagesDir}, 0);
  origin = 'http://127.0.0.1:' + server.port;
  browser = await chromium.launch(launchOptions(executablePath));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.server.close();
});

// A page of the site (or of the test pages, under /test/), once its program waits for a key.
async function open(pagePath, viewport = {width: 1000, height: 600}, scale = 1) {
  const context = await browser.newContext({viewport, deviceScaleFactor: scale});
  const page = await context.newPage();
  page.on('request', (r) => {
    if (new URL(r.url()).origin !== origin && !r.url().startsWith('data:')) {
      foreignRequests.push(r.url());
    }
  });
  page.on('response', (r) => {
    const h = r.headers();
    for (const name of ['cross-origin-opener-policy', 'cross-origin-embedder-policy']) {
      if (h[name]) isolationHeaders.push(name + ' on ' + r.url());
    }
  });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(origin + pagePath);
  await settle(page);
  return page;
}

// Until the program waits for a key, or has ended.
async function settle(page) {
  await page.waitForFunction(
    () => window.vellumix && (window.vellumix.waiting() || window.vellumix.exitStatus() !== null),
    null, {timeout: WAIT_MS});
}

// keys(page, TOKEN...): "=text" is typed character by character, anything else is a key as
// playwright names it ("Enter", "Control+y", "Shift+F2"); the program has taken them all when
// it returns.
async function keys(page, ...tokens) {
  for (const t of tokens) {
    if (t.startsWith('=')) {
      await page.keyboard.type(t.slice(1));
    } else {
      await page.keyboard.press(t);
    }
  }
  await settle(page);
}

// A key the US keyboard lacks, as a keyboard of another layout sends it (playwright would
// insert such a character as text, with no key event).
async function typeForeign(page, key, code) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', key, code, text: key});
  await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key, code});
  await settle(page);
}

async function screen(page) {
  return (await page.evaluate(() => window.vellumix.screen())).map((row) => row.trimEnd());
}

async function finish(page) {
  await page.waitForFunction(() => window.vellumix.exitStatus() !== null, null,
                             {timeout: WAIT_MS});
  return page.evaluate(() => window.vellumix.exitStatus());
}

async function close(page) {
  assert.deepEqual(page.errors, [], 'errors on the page');
  await page.context().close();
}

// The colours of one cell's 9 x 16 pixels on the canvas, as hex strings, row by row.
function cellPixels(page, row, col) {
  return page.evaluate(([r, c]) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData((c - 1) * 9, (r - 1) * 16, 9, 16).data;
    const out = [];
    for (let i = 0; i < data.length; i += 4) {
      out.push(((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]).toString(16).padStart(6, '0'));
    }
    return out;
  }, [row, col]);
}

// The demo's screen at its end with these values and result: as demo_e2e.sh's final screen,
// with nothing scrolled (a page has no prompt to make room for).
function finalScreen(v1, v2, v3, v4, v5, readkey) {
  const at12 = (text) => ' '.repeat(11) + text;
  const rows = Array(25).fill('');
  rows[1] = at12('VELLUMIX by Dorvane.  Use at your own risk or gain.');
  rows[2] = at12('Programmers who know other screen tools will soon work out what is');
  rows[3] = at12('going on here.  If you are a frustrated programmer,');
  rows[4] = at12('you have found a good, cheap way to edit screen input.');
  rows[5] = at12('Confirm, Bell, and Delimiters can be specified, Readkey is');
  rows[6] = at12('set on leaving each field by a fixed convention of exit codes.');
  rows[9] = at12('Accepts Unedited Input  --> :' + v1.padEnd(25) + ':');
  rows[10] = at12('Accepts Alpha Only      --> :' + v2.padEnd(25) + ':');
  rows[11] = at12('Forces Upper Case       --> :' + v3.padEnd(25) + ':');
  rows[12] = at12('Accepts Numeric Only    --> :' + v4.padEnd(25) + ':');
  rows[13] = at12('Numeric Right Justified --> :' + v5.padStart(5) + ':');
  rows[19] = at12('(Readkey was ' + readkey + ')');
  rows[21] = at12('The source of VELLUMIX is yours free of charge from Dorvane.');
  rows[22] = at12('Telephone 555-0142, Monday to Friday, 9 a.m. to 5 p.m.');
  return rows;
}

test('demo: typing into every kind of field, the final screen, the colours', async () => {
  // At twice the screen's size, for the docs' picture.
  const page = await open('/', {width: 1500, height: 880});
  assert.deepEqual(await page.evaluate(() => window.vellumix.cursor()),
                   {row: 10, col: 41, visible: true});
  await keys(page, '=Hi there 1!', 'Enter', '=ab1 c_[', 'Enter', '=mixed Case 9', 'Enter',
             '=12a3 4', 'Enter', '=42', 'Enter');
  assert.equal(await finish(page), 0);
  assert.deepEqual(await screen(page), finalScreen('Hi there 1!', 'abc_[', 'MIXED CASE 9', '1234',
                                                   '42', 272));
  // Values in bright white, prompts in light grey, both on black.
  const value = new Set(await cellPixels(page, 11, 41));  // the "a" of the alpha field
  assert.deepEqual([...value].sort(), ['000000', 'ffffff']);
  const prompt = new Set(await cellPixels(page, 11, 12));  // the "A" of its prompt
  assert.deepEqual([...prompt].sort(), ['000000', 'aaaaaa']);
  fs.mkdirSync(outDir, {recursive: true});
  await page.locator('#frame').screenshot({path: path.join(outDir, 'browser.png')});
  await close(page);
});

test('demo: every editor key, and moves between fields', async () => {
  const page = await open('/');
  const row = async (n) => (await screen(page))[n - 1];
  // abcdef, Home, Delete: bcdef. Two Rights, Insert, XY: bcXYdef. Insert again, q overwrites the
  // d: bcXYqef. Backspace rubs the q out: "bcXY ef". Left, Ctrl-Y clears from the Y: bcX.
  await keys(page, '=abcdef', 'Home', 'Delete');
  assert.deepEqual(await page.evaluate(() => window.vellumix.cursor()),
                   {row: 10, col: 41, visible: true});
  await keys(page, 'ArrowRight', 'ArrowRight', 'Insert', '=XY', 'Insert', '=q', 'Backspace');
  assert.equal(await row(10), '           Accepts Unedited Input  --> :bcXY ef' + ' '.repeat(18) + ':');
  await keys(page, 'ArrowLeft', 'Control+y');
  assert.equal(await row(10), '           Accepts Unedited Input  --> :bcX' + ' '.repeat(22) + ':');
  // End goes to the last column, where a typed character passes the end of the field (271,
  // forward); Left on the second field's first column goes back (256 after the change: back).
  await keys(page, 'End', '=Z', 'ArrowLeft');
  assert.equal(await row(10), '           Accepts Unedited Input  --> :bcX' + ' '.repeat(21) + 'Z:');
  assert.deepEqual(await page.evaluate(() => window.vellumix.cursor()),
                   {row: 10, col: 41, visible: true});
  // Right from its start, then Down, Down, Up: the second field; w; PgDn ends the read with 7.
  await keys(page, 'ArrowRight', 'ArrowDown', 'ArrowDown', 'ArrowUp', '=w', 'PageDown');
  assert.equal(await finish(page), 0);
  assert.match(await row(11), /Alpha Only {6}--> :w /);
  assert.equal(await row(20), '           (Readkey was 263)');
  await close(page);
});

test('demo: the result line of every ending key', async () => {
  const cases = [
    // name         keys                                                        result
    ['enters', ['Enter', 'Enter', 'Enter', 'Enter', 'Enter'], 16],
    ['esc', ['Escape'], 12],
    ['escchanged', ['=x', 'Escape'], 268],
    ['pgup', ['ArrowDown', 'PageUp'], 6],
    ['pgdn', ['PageDown'], 7],
    ['ctrlend', ['ArrowDown', 'ArrowDown', '=12', 'Control+End'], 270],
    ['shiftf2', ['ArrowDown', 'ArrowDown', 'Shift+F2'], 14],
    ['upfirst', ['ArrowUp'], 4],
    ['leftfirst', ['ArrowLeft'], 0],
    // Alt-F1 in the upper-case field is Up (its upper-cased code is Up's): from the third field
    // to the second, then Up twice runs off the top.
    ['altf1upper', ['ArrowDown', 'ArrowDown', 'Alt+F1', 'ArrowUp', 'ArrowUp'], 4],
    ['pastend', ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowRight', 'ArrowRight',
                 'ArrowRight', 'ArrowRight', 'ArrowRight'], 1],
    ['typedpast', ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', '=12345'], 271],
  ];
  // Four pages at a time: the cases run side by side, without crowding a machine of two cores.
  const run = async ([name, pressed, want]) => {
    const page = await open('/');
    await keys(page, ...pressed);
    assert.equal(await finish(page), 0, name);
    assert.equal((await screen(page))[19], '           (Readkey was ' + want + ')', name);
    await close(page);
  };
  for (let i = 0; i < cases.length; i += 4) await Promise.all(cases.slice(i, i + 4).map(run));
});

test('keys: those that are no PC key, and all after the end, are left to the browser', async () => {
  const page = await open('/');
  await page.evaluate(() => {
    window.prevented = [];
    window.addEventListener('keydown', (e) => {
      if (e.key !== 'Control' && e.key !== 'Meta') window.prevented.push([e.key, e.defaultPrevented]);
    });
  });
  // F1 is a PC key the editor ignores: taken, and nothing changes. Control+= (the browser's zoom)
  // and Meta+a are no PC keys: left alone.
  await keys(page, 'a', 'F1', 'Control+=', 'Meta+a', 'Shift');
  assert.equal((await screen(page))[9], '           Accepts Unedited Input  --> :a' + ' '.repeat(24) + ':');
  await keys(page, 'Escape');
  assert.equal(await finish(page), 0);
  await page.keyboard.press('b');
  assert.deepEqual(await page.evaluate(() => window.prevented), [
    ['a', true], ['F1', true], ['=', false], ['a', false], ['Shift', false], ['Escape', true],
    ['b', false],
  ]);
  await close(page);
});

test('keys: typed while the page loads, all kept, in order, each once', async () => {
  const cases = [
    // the file held back until the keys are typed, and what the page has by then
    ['vellumix.wasm', 'nothing of the program: no decoder yet'],
    ['glyphs.bin', 'the program loaded, its decoder up, its main not yet run'],
  ];
  for (const [held, stage] of cases) {
    const context = await browser.newContext({viewport: {width: 1000, height: 600}});
    const page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e.message));
    let release;
    const holding = new Promise((resolve) => { release = resolve; });
    let asked;
    const requested = new Promise((resolve) => { asked = resolve; });
    await page.route('**/' + held, async (route) => {
      asked();
      await holding;
      await route.continue();
    });
    // Every keydown as a listener after the page's own sees it: taken (its default action
    // prevented) or left to the browser.
    await page.addInitScript(() => {
      window.seen = [];
      window.addEventListener('keydown', (e) => window.seen.push([e.key, e.defaultPrevented]));
    });
    await page.goto(origin + '/', {waitUntil: 'domcontentloaded'});
    await requested;
    if (held === 'glyphs.bin') {
      await page.waitForFunction(() => window.Module && window.Module.calledRun === true, null,
                                 {timeout: WAIT_MS});
    }
    assert.equal(await page.evaluate(() => window.vellumix.waiting()), false, stage);
    // Straight after navigating, as a person types: then a browser shortcut (zoom), which stays
    // the browser's and never reaches the program.
    await page.keyboard.type('early');
    await page.keyboard.press('Control+=');
    release();
    await settle(page);
    assert.equal((await screen(page))[9],
                 '           Accepts Unedited Input  --> :early' + ' '.repeat(20) + ':', stage);
    assert.deepEqual(await page.evaluate(() => window.vellumix.cursor()),
                     {row: 10, col: 46, visible: true}, stage);
    assert.deepEqual(await page.evaluate(() => window.seen), [
      ['e', true], ['a', true], ['r', true], ['l', true], ['y', true], ['Control', false],
      ['=', false],
    ], stage);
    await close(page);
  }
});

test('customer example: edits, a postcode refused and read again, the report', async () => {
  const page = await open('/customer.html');
  const rows = await screen(page);
  assert.ok(rows.some((r) => r.includes('City         │SAINT-ÉTIENNE           │')),
            rows.join('\n'));
  await keys(page, 'ArrowDown', 'Control+y', '=Dorvane & Daughters', 'ArrowDown', 'Control+y',
             '=Chemin des Pr');
  // A French keyboard's é (130) is beyond the street's printable ASCII: refused, as typed.
  await typeForeign(page, 'é', 'Digit2');
  await keys(page, '=es', 'ArrowDown', 'ArrowDown', 'Control+y', 'PageDown');
  assert.ok((await screen(page)).some((r) => r.includes('A postcode has at least one digit')));
  const bells = await page.evaluate(() => window.vellumix.bells());
  assert.ok(bells >= 1, 'the bell rings with the message');
  await keys(page, '=ab1 2cd', 'PageDown');
  assert.equal(await finish(page), 0);
  const report = await page.evaluate(() => window.vellumix.output());
  for (const line of ['Customer no.  [4711]', 'Name          [Dorvane & Daughters]',
                      'Street        [Chemin des Pres]', 'City          [SAINT-ÉTIENNE]',
                      'Postcode      [AB1 2CD]',
                      'Read ended by PgDn, changed (Readkey 263)']) {
    assert.ok(report.includes(line), 'report line "' + line + '" in:\n' + report.join('\n'));
  }
  // The form stays on the page, the report is shown below it.
  assert.ok((await screen(page)).some((r) => r.includes('CUSTOMER RECORD')));
  assert.match(await page.locator('#output').innerText(), /Read ended by PgDn/);
  await close(page);
});

test('console error: reported on the page, which waits for a key', async () => {
  const page = await open('/test/console_error.html');
  assert.equal((await screen(page))[0], 'Press a key for the fault.');
  await keys(page, 'a');
  const rows = await screen(page);
  assert.ok(rows.includes('Illegal function call in module VELLUMIX at address Locate(26, 1)'),
            rows.join('\n'));
  assert.ok(rows.includes('Hit any key to return to system'), rows.join('\n'));
  assert.equal(await page.evaluate(() => window.vellumix.waiting()), true);
  assert.equal(await page.evaluate(() => window.vellumix.exitStatus()), null);
  await keys(page, 'c');
  assert.equal(await finish(page), 1);
  assert.ok((await screen(page)).includes('Hit any key to return to system'),
            'the report stays');
  await close(page);
});

test('drawing: every glyph and colour, blink, the cursor, lines that join', async () => {
  const page = await open('/test/charset.html');
  const rows = await page.evaluate(() => window.vellumix.screen());
  // Bytes 0 to 255 in rows 1 to 16, every other column; 0 shows as a space.
  assert.equal(rows[0].slice(0, 8), '  ☺ ☻ ♥ ');
  assert.equal(rows[8][4], 'é');  // 130
  assert.equal(rows[12][2 * 13], '═');  // 205
  const grey = 'aaaaaa';
  const glyphs = new Map();
  for (let b = 0; b < 256; b++) {
    const lit = (await cellPixels(page, (b >> 4) + 1, 2 * (b & 15) + 1)).map((p) => p === grey ? '#' : '.')
      .join('');
    const blank = b === 0 || b === 32 || b === 255;
    assert.equal(!lit.includes('#'), blank, 'byte ' + b + (blank ? ' is blank' : ' shows'));
    if (!blank) {
      assert.ok(!glyphs.has(lit), 'byte ' + b + ' looks like byte ' + glyphs.get(lit));
      glyphs.set(lit, b);
    }
  }
  // Every foreground on every background: a full block shows the foreground, a space the
  // background.
  for (let back = 0; back < 8; back++) {
    for (let fore = 0; fore < 16; fore++) {
      assert.deepEqual(new Set(await cellPixels(page, back + 1, 41 + 2 * fore)),
                       new Set([PALETTE[fore]]), 'foreground ' + fore + ' on ' + back);
      assert.deepEqual(new Set(await cellPixels(page, back + 1, 42 + 2 * fore)),
                       new Set([PALETTE[back]]), 'background ' + back);
    }
  }
  // Blinking text comes and goes; so does the cursor, on its two scan lines.
  const seen = async (row, col, from, to, colour) => {
    const states = new Set();
    const until = Date.now() + WAIT_MS;
    while (states.size < 2 && Date.now() < until) {
      states.add((await cellPixels(page, row, col)).slice(from * 9, to * 9).includes(colour));
      await page.waitForTimeout(50);
    }
    return states.size;
  };
  assert.equal(await seen(10, 41, 0, 16, 'ffffff'), 2, 'the blinking B both shown and hidden');
  // The cursor: over its cell's scan lines 13 and 14 (an element over the canvas), in the cell's
  // foreground, blinking.
  assert.deepEqual(await page.evaluate(() => window.vellumix.cursor()),
                   {row: 21, col: 41, visible: true});
  const caret = () => page.evaluate(() => {
    const c = document.getElementById('cursor').getBoundingClientRect();
    const s = document.getElementById('screen').getBoundingClientRect();
    const unit = s.width / 720;
    return {x: (c.left - s.left) / unit, y: (c.top - s.top) / unit, w: c.width / unit,
            h: c.height / unit, colour: getComputedStyle(document.getElementById('cursor'))
              .backgroundColor, shown: getComputedStyle(document.getElementById('cursor')).opacity};
  });
  const place = await caret();
  assert.deepEqual({x: place.x, y: place.y, w: place.w, h: place.h, colour: place.colour},
                   {x: 40 * 9, y: 20 * 16 + 13, w: 9, h: 2, colour: 'rgb(170, 170, 170)'});
  const phases = new Set();
  for (const until = Date.now() + WAIT_MS; phases.size < 2 && Date.now() < until;) {
    phases.add((await caret()).shown);
    await page.waitForTimeout(50);
  }
  assert.deepEqual([...phases].sort(), ['0', '1'], 'the cursor both shown and hidden');
  // The box: its lines run on from cell to cell and row to row without a gap. Pixel
  // coordinates on the 720 x 400 canvas; the box's top left cell is row 12, column 41.
  const line = (x0, y0, x1, y1) => page.evaluate(([a, b, c, d]) => {
    const ctx = document.getElementById('screen').getContext('2d');
    const data = ctx.getImageData(a, b, c - a + 1, d - b + 1).data;
    for (let i = 0; i < data.length; i += 4) if (data[i] !== 0xaa) return false;
    return true;
  }, [x0, y0, x1, y1]);
  const left = 40 * 9;
  const top = 11 * 16;
  assert.ok(await line(left + 3, top + 7, left + 3, top + 4 * 16 + 9), 'the left outer line');
  assert.ok(await line(left + 5, top + 9, left + 5, top + 4 * 16 + 7), 'the left inner line');
  assert.ok(await line(left + 3, top + 7, left + 19 * 9 + 5, top + 7), 'the top outer line');
  assert.ok(await line(left + 5, top + 2 * 16 + 8, left + 19 * 9 + 3, top + 2 * 16 + 8),
            'the divider, from the inner line to the inner line');
  assert.ok(await line(left + 2 * 9, 17 * 16, left + 3 * 9 - 1, 19 * 16 - 1), 'two full blocks');
  await keys(page, 'Enter');
  assert.equal(await finish(page), 0);
  assert.equal((await screen(page))[24], 'Done.', 'written after the last key, never flushed');
  await close(page);
});

test('drawing: the screen scales by whole pixels to fit the window', async () => {
  const sizes = [
    // viewport, device scale factor, screen pixels per device pixel expected
    [{width: 760, height: 460}, 1, 1],
    [{width: 1500, height: 880}, 1, 2],
    [{width: 2300, height: 1300}, 1, 3],
    [{width: 800, height: 480}, 2, 2],
    [{width: 600, height: 300}, 1, 1],  // smaller than the screen: it scrolls
  ];
  for (const [viewport, ratio, want] of sizes) {
    const page = await open('/', viewport, ratio);
    const width = await page.evaluate(() =>
      document.getElementById('screen').getBoundingClientRect().width * devicePixelRatio);
    assert.equal(width, 720 * want, JSON.stringify(viewport) + ' at ' + ratio);
    await close(page);
  }
});

test('site: a plain static server, nothing from another origin, no isolation needed', async () => {
  const page = await open('/');
  assert.equal(await page.evaluate(() => window.crossOriginIsolated), false);
  await keys(page, 'PageDown');
  assert.equal(await finish(page), 0);
  await close(page);
  assert.deepEqual(foreignRequests, []);
  assert.deepEqual(isolationHeaders, []);
  const fetched = new Set(server.requests.map((r) => r.path));
  for (const file of ['/', '/page.js', '/glyphs.bin', '/vellumix.js', '/vellumix.wasm',
                      '/customer.html', '/customer_form.js', '/customer_form.wasm']) {
    assert.ok(fetched.has(file), file + ' served');
  }
  assert.deepEqual(server.requests.filter((r) => r.status !== 200), [], 'every request found');
});
