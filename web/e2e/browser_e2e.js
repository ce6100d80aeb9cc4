// The web pages in a headless browser, Chromium or Firefox, driven by puppeteer-core with real
// key events (the browser's own input path, as a person's keys take): the demo typed through as
// the tmux test types it (tests/e2e/demo_e2e.sh), every editing key and every ending; the
// customer example; a console error reported and left with a key; the drawing of every glyph,
// colour and blink, and the screen's size and sharpness at several windows and device pixel
// ratios; the keys the page keeps and those it leaves to the browser (Tab leaves the screen);
// the text input over the field being edited, and the keys each kind of input event makes; the
// row of keys and a soft keyboard's text, on a phone's screen by touch, and the row from the
// keyboard; "Run again"; what a screen reader gets (the focused field named by its prompt, the
// screen's rows, and the live region, which never echoes typed keys); the site served compressed
// by a plain static server, with nothing fetched from any other origin. It takes the browser
// guide's pictures of the demo (docs/browser.md), at a desktop's size and a phone's.
//
//   node web/e2e/browser_e2e.js ENGINE SITE_DIR TEST_PAGES_DIR OUT_DIR   (chromium or firefox)
//
// Every case runs in both engines but where it says it needs Chromium's DevTools protocol (the
// accessibility tree, a key of another keyboard layout); a soft keyboard's text comes through
// that protocol in Chromium and through the editing commands in Firefox. Waits are on
// window.vellumix.waiting() (the program waiting for a key) and exitStatus(), never on a change of
// the screen, and every wait is bounded. Exit status: 0 passed, 1 failed, 77 puppeteer-core or the browser is missing
// (ctest: skipped).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {test, before, after} = require('node:test');

const {start} = require('../serve.js');
const {ENGINES, findBrowser, launch} = require('./browsers.js');

const [engine, siteDir, testPagesDir, outDir] = process.argv.slice(2);
if (!ENGINES[engine] || !siteDir || !testPagesDir || !outDir) {
  console.error('usage: node browser_e2e.js chromium|firefox SITE_DIR TEST_PAGES_DIR OUT_DIR');
  process.exit(2);
}
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.log('puppeteer-core is not installed (./dev.sh web installs it): skipped');
  process.exit(77);
}
const executablePath = findBrowser(engine);
if (!executablePath) {
  console.log('no ' + engine + ' on PATH (set ' + ENGINES[engine].variable + '): skipped');
  process.exit(77);
}
const chromium = engine === 'chromium';

// Generous: a loaded machine with two cores starts a browser slowly.
const WAIT_MS = 20000;
const PALETTE = [
  '000000', '0000aa', '00aa00', '00aaaa', 'aa0000', 'aa00aa', 'aa5500', 'aaaaaa',
  '555555', '5555ff', '55ff55', '55ffff', 'ff5555', 'ff55ff', 'ffff55', 'ffffff',
];
// A window in which the screen is shown at its own size, 720 x 400 pixels: one canvas pixel a
// pixel of the screen, so that the cases that read the canvas read the screen's own pixels.
const NATIVE = {width: 760, height: 600};
// The demo's first field, where the cursor starts.
const FIRST_FIELD = {row: 10, col: 41, visible: true};

let server;
let browser;
let origin;
let holds = new Map();  // path -> promise the server waits for before it answers
const foreignRequests = [];
const isolationHeaders = [];

before(async () => {
  server = await start({'/': siteDir, '/test/': testPagesDir}, 0,
                       {hold: (p) => holds.get(p)});
  origin = 'http://127.0.0.1:' + server.port;
  browser = await launch(puppeteer, engine, executablePath);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.server.close();
});

// A fresh page of its own (no cache, no storage shared with another case) in a window of
// `viewport` at `scale` device pixels per CSS pixel; touch: a phone's touch screen, no mouse.
async function newPage({viewport = NATIVE, scale = 1, touch = false} = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({...viewport, deviceScaleFactor: scale, isMobile: touch,
                          hasTouch: touch});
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
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.owner = context;
  return page;
}

// A page of the site (or of the test pages, under /test/), once its program waits for a key.
async function open(pagePath, options) {
  const page = await newPage(options);
  await page.goto(origin + pagePath);
  await settle(page);
  return page;
}

// Until the program waits for a key, or has ended.
async function settle(page) {
  await page.waitForFunction(
    () => window.vellumix && (window.vellumix.waiting() || window.vellumix.exitStatus() !== null),
    {timeout: WAIT_MS});
}

// Presses a key as puppeteer names it, with modifiers before a "+": "Enter", "Control+y",
// "Shift+F2".
async function press(page, name) {
  const parts = name.split('+');
  const key = parts.pop();
  for (const m of parts) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of parts.reverse()) await page.keyboard.up(m);
}

// keys(page, TOKEN...): "=text" is typed character by character, anything else is a key for
// press(); the program has taken them all when it returns.
async function keys(page, ...tokens) {
  for (const t of tokens) {
    if (t.startsWith('=')) {
      await page.keyboard.type(t.slice(1));
    } else {
      await press(page, t);
    }
  }
  await settle(page);
}

// A key the US keyboard lacks, as a keyboard of another layout sends it (puppeteer would insert
// such a character as text, with no key event): through Chromium's DevTools protocol.
async function typeForeign(page, key, code) {
  const cdp = await page.createCDPSession();
  await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', key, code, text: key});
  await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key, code});
  await settle(page);
}

// The page's DevTools session (Chromium), one per page.
function cdpOf(page) {
  if (!page.cdp) page.cdp = page.createCDPSession();
  return page.cdp;
}

// Text as a soft keyboard sends it to the focused field, each character as input events alone,
// with no key event: in Chromium, its DevTools protocol's insertText, as a keyboard's commit of
// text; in Firefox, the editing command insertText (puppeteer's sendCharacter there), which sends
// the input event alone.
async function softType(page, text) {
  for (const ch of text) {
    if (chromium) {
      await (await cdpOf(page)).send('Input.insertText', {text: ch});
    } else {
      await page.keyboard.sendCharacter(ch);
    }
  }
  await settle(page);
}

// A word as a soft keyboard composes it (Chromium: each longer start of it composed through the
// DevTools protocol's IME calls, then the word committed; Firefox, which has no such calls: typed
// as softType types).
async function softWord(page, word) {
  if (!chromium) return softType(page, word);
  const cdp = await cdpOf(page);
  for (let n = 1; n < word.length; n++) {
    await cdp.send('Input.imeSetComposition', {text: word.slice(0, n), selectionStart: n,
                                               selectionEnd: n});
  }
  await cdp.send('Input.insertText', {text: word});
  await settle(page);
}

// A soft keyboard's backspace: in Chromium a key the page cannot name ("Unidentified") that the
// browser deletes with, so that the deletion comes as the input event deleteContentBackward; in
// Firefox the editing command delete, which sends that input event alone.
async function softDelete(page) {
  if (chromium) {
    const cdp = await cdpOf(page);
    const key = {windowsVirtualKeyCode: 8, key: 'Unidentified', code: ''};
    await cdp.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', ...key});
    await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', ...key});
  } else {
    await page.evaluate(() => document.execCommand('delete'));
  }
  await settle(page);
}

// The input over the field being edited, as the page has it: its name, value, caret and the
// attributes a soft keyboard reads; null when there is none.
function fieldOf(page) {
  return page.evaluate(() => {
    const f = document.getElementById('field');
    if (!f) return null;
    return {label: f.getAttribute('aria-label'), value: f.value, caret: f.selectionStart,
            inputmode: f.getAttribute('inputmode'), autocapitalize: f.getAttribute('autocapitalize'),
            enterkeyhint: f.getAttribute('enterkeyhint'), focused: document.activeElement === f};
  });
}

async function screen(page) {
  return (await page.evaluate(() => window.vellumix.screen())).map((row) => row.trimEnd());
}

const cursorOf = (page) => page.evaluate(() => window.vellumix.cursor());
const activeId = (page) => page.evaluate(() => document.activeElement.id ||
                                         document.activeElement.tagName);

async function finish(page) {
  await page.waitForFunction(() => window.vellumix.exitStatus() !== null, {timeout: WAIT_MS});
  return page.evaluate(() => window.vellumix.exitStatus());
}

async function close(page) {
  assert.deepEqual(page.errors, [], 'errors on the page');
  await page.owner.close();
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The colours of one cell's 9 x 16 pixels on the canvas, as hex strings, row by row (the canvas
// at the screen's own size).
function cellPixels(page, row, col) {
  return page.evaluate((r, c) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData((c - 1) * 9, (r - 1) * 16, 9, 16).data;
    const out = [];
    for (let i = 0; i < data.length; i += 4) {
      out.push(((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]).toString(16).padStart(6, '0'));
    }
    return out;
  }, row, col);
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

// What the live region said in the demo until its first key: its introduction and its form.
const DEMO_OPENING = [
  'VELLUMIX by Dorvane.  Use at your own risk or gain.',
  'Programmers who know other screen tools will soon work out what is',
  'going on here.  If you are a frustrated programmer,',
  'you have found a good, cheap way to edit screen input.',
  'Confirm, Bell, and Delimiters can be specified, Readkey is',
  'set on leaving each field by a fixed convention of exit codes.',
  'Accepts Unedited Input  --> :                         :',
  'Accepts Alpha Only      --> :                         :',
  'Forces Upper Case       --> :                         :',
  'Accepts Numeric Only    --> :                         :',
  'Numeric Right Justified --> :     :',
].join('\n');

test('demo: typing into every kind of field, the final screen, the colours, the live region',
     async () => {
  const page = await open('/', {viewport: {width: 1280, height: 800}});
  assert.deepEqual(await cursorOf(page), FIRST_FIELD);
  // The input events the keys make: none, as the page takes each key from its keydown.
  await page.evaluate(() => {
    window.inputEvents = 0;
    window.addEventListener('beforeinput', () => window.inputEvents++, true);
    window.addEventListener('input', () => window.inputEvents++, true);
  });
  await keys(page, '=Hi there 1!', 'Enter', '=ab1 c_[', 'Enter', '=mixed Case 9', 'Enter',
             '=12a3 4', 'Enter', '=42', 'Enter');
  assert.equal(await finish(page), 0);
  assert.deepEqual(await screen(page), finalScreen('Hi there 1!', 'abc_[', 'MIXED CASE 9', '1234',
                                                   '42', 272));
  assert.equal(await page.evaluate(() => window.inputEvents), 0, 'a key typed twice');
  // Values in bright white, prompts in light grey, both on black: every pixel of the cell in
  // one of the two, wherever it is drawn.
  const colours = (row, col) => page.evaluate((r, c) => {
    const canvas = document.getElementById('screen');
    const w = canvas.width / 80;
    const h = canvas.height / 25;
    const data = canvas.getContext('2d').getImageData((c - 1) * w, (r - 1) * h, w, h).data;
    const seen = new Set();
    for (let i = 0; i < data.length; i += 4) {
      seen.add(((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]).toString(16).padStart(6, '0'));
    }
    return [...seen].sort();
  }, row, col);
  assert.deepEqual(await colours(11, 41), ['000000', 'ffffff']);  // the "a" of the alpha field
  assert.deepEqual(await colours(11, 12), ['000000', 'aaaaaa']);  // the "A" of its prompt
  // The live region said the opening once, then the result and the lines under it, which the
  // demo writes at its end; never a key typed into a field.
  assert.deepEqual(await page.evaluate(() => window.vellumix.announced()), [
    DEMO_OPENING,
    '(Readkey was 272)\nThe source of VELLUMIX is yours free of charge from Dorvane.\n' +
        'Telephone 555-0142, Monday to Friday, 9 a.m. to 5 p.m.',
  ]);
  assert.equal(await page.$eval('#said', (e) => e.getAttribute('aria-live')), 'polite');
  fs.mkdirSync(outDir, {recursive: true});
  if (chromium) await page.screenshot({path: path.join(outDir, 'browser.png')});
  await close(page);
});

test('demo: every editor key, and moves between fields', async () => {
  const page = await open('/');
  const row = async (n) => (await screen(page))[n - 1];
  // abcdef, Home, Delete: bcdef. Two Rights, Insert, XY: bcXYdef. Insert again, q overwrites the
  // d: bcXYqef. Backspace rubs the q out: "bcXY ef". Left, Ctrl-Y clears from the Y: bcX.
  await keys(page, '=abcdef', 'Home', 'Delete');
  assert.deepEqual(await cursorOf(page), FIRST_FIELD);
  await keys(page, 'ArrowRight', 'ArrowRight', 'Insert', '=XY', 'Insert', '=q', 'Backspace');
  assert.equal(await row(10), '           Accepts Unedited Input  --> :bcXY ef' + ' '.repeat(18) + ':');
  await keys(page, 'ArrowLeft', 'Control+y');
  assert.equal(await row(10), '           Accepts Unedited Input  --> :bcX' + ' '.repeat(22) + ':');
  // End goes to the last column, where a typed character passes the end of the field (271,
  // forward); Left on the second field's first column goes back (256 after the change: back).
  await keys(page, 'End', '=Z', 'ArrowLeft');
  assert.equal(await row(10), '           Accepts Unedited Input  --> :bcX' + ' '.repeat(21) + 'Z:');
  assert.deepEqual(await cursorOf(page), FIRST_FIELD);
  // Right from its start, then Down, Down, Up: the second field; w; PgDn ends the read with 7.
  await keys(page, 'ArrowRight', 'ArrowDown', 'ArrowDown', 'ArrowUp', '=w', 'PageDown');
  assert.equal(await finish(page), 0);
  assert.match(await row(11), /Alpha Only {6}--> :w /);
  assert.equal(await row(20), '           (Readkey was 263)');
  await close(page);
});

test('field: one text input over the field being edited, named by its prompt, holding its text',
     async () => {
  const page = await open('/', {viewport: {width: 1280, height: 800}});
  // The screen is not the input's until it has the focus: a click on the screen gives it.
  assert.equal(await activeId(page), 'BODY');
  await page.click('#keyboard');
  // Each field as its input names it and asks a soft keyboard for it, with what is typed there:
  // the input's value is the field's text (upper-cased where the picture upper-cases, without the
  // characters it refused), its caret where the program's cursor is.
  const fields = [
    // label, inputmode, autocapitalize, enterkeyhint, typed, value, caret
    ['Accepts Unedited Input -->', null, null, 'next', 'Hi 1', 'Hi 1', 4],
    ['Accepts Alpha Only -->', null, null, 'next', 'ab1 c', 'abc', 3],
    ['Forces Upper Case -->', null, 'characters', 'next', 'mixed', 'MIXED', 5],
    ['Accepts Numeric Only -->', 'numeric', null, 'next', '12a3', '123', 3],
    ['Numeric Right Justified -->', 'numeric', null, 'done', '42', '42', 2],
  ];
  for (const [label, inputmode, autocapitalize, enterkeyhint, typed, value, caret] of fields) {
    assert.deepEqual(await fieldOf(page), {label, value: '', caret: 0, inputmode, autocapitalize,
                                           enterkeyhint, focused: true}, label);
    await keys(page, '=' + typed);
    assert.deepEqual(await fieldOf(page), {label, value, caret, inputmode, autocapitalize,
                                           enterkeyhint, focused: true}, label);
    if (label === 'Accepts Unedited Input -->') {
      // Home, and the caret follows the cursor; End, to the field's last column, past the text.
      await keys(page, 'Home');
      assert.equal((await fieldOf(page)).caret, 0);
      await keys(page, 'End');
      assert.deepEqual([(await fieldOf(page)).value, (await fieldOf(page)).caret],
                       ['Hi 1' + ' '.repeat(20), 24]);
      // Over the field's 25 cells, as large, its text and caret not shown (the canvas shows
      // them), in the tab order in the screen's place.
      const placed = await page.evaluate(() => {
        const f = document.getElementById('field');
        const box = f.getBoundingClientRect();
        const canvas = document.getElementById('screen').getBoundingClientRect();
        const [w, h] = [canvas.width / 80, canvas.height / 25];
        const style = getComputedStyle(f);
        return {col: (box.left - canvas.left) / w, row: (box.top - canvas.top) / h,
                cells: box.width / w, rows: box.height / h, color: style.color,
                caret: style.caretColor,
                background: style.backgroundColor,
                screenTab: document.getElementById('keyboard').tabIndex};
      });
      assert.ok(Math.abs(placed.col - 40) < 0.01 && Math.abs(placed.row - 9) < 0.01 &&
                Math.abs(placed.cells - 25) < 0.01 && Math.abs(placed.rows - 1) < 0.01,
                JSON.stringify(placed));
      assert.deepEqual([placed.color, placed.caret, placed.background, placed.screenTab],
                       ['rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)', -1]);
    }
    // Enter: the focus follows the read to the next field's input.
    await keys(page, 'Enter');
  }
  // The read over, no field is edited: no input, and the focus on "Run again".
  assert.equal(await finish(page), 0);
  assert.equal(await fieldOf(page), null);
  assert.equal(await activeId(page), 'again');
  assert.equal((await screen(page))[19], '           (Readkey was 272)');
  await close(page);
});

test('field: text from input events, each edit its keys once, in order', async () => {
  // The events a browser sends to the field's input for each kind of keyboard, dispatched as it
  // would, on the first field once `typed` has been typed there by keys. Steps: ['value', text]
  // is the browser putting text in the input itself (as it does during a composition);
  // ['keydown', key, code, keyCode], ['keyup', key]; ['compositionstart'],
  // ['compositionupdate', data], ['compositionend', data]; ['beforeinput' or 'input', inputType,
  // data]; ['paste', text], a beforeinput of insertFromPaste carrying the text.
  const cases = [
    // name, typed, steps, the first field's text after, the second's
    ['a character', '', [['beforeinput', 'insertText', 'a']], 'a', ''],
    ['a word at once, from a suggestion', 'Hi ', [['beforeinput', 'insertText', 'there']],
     'Hi there', ''],
    ['a line break is Enter', 'x', [['beforeinput', 'insertLineBreak', null],
                                    ['beforeinput', 'insertText', 'y']], 'x', 'y'],
    ['a deletion backward is Backspace', 'abc',
     [['beforeinput', 'deleteContentBackward', null], ['beforeinput', 'insertText', 'd']],
     'abd', ''],
    ['a deletion forward is Delete', 'abc', [['keydown', 'Home', 'Home', 36], ['keyup', 'Home'],
                                             ['beforeinput', 'deleteContentForward', null]],
     'bc', ''],
    ['a paste, its line ends Enter', '', [['paste', 'a\r\nb']], 'a', 'b'],
    ['a composition, its text in the input as it goes (Chromium)', 'I ',
     [['compositionstart'], ['value', 'I K'], ['compositionupdate', 'K'],
      ['beforeinput', 'insertCompositionText', 'K'], ['input', 'insertCompositionText', 'K'],
      ['value', 'I Kyo'], ['compositionupdate', 'Kyo'], ['input', 'insertCompositionText', 'Kyo'],
      ['value', 'I Kyoto'], ['compositionupdate', 'Kyoto'],
      ['input', 'insertCompositionText', 'Kyoto'], ['compositionend', 'Kyoto']],
     'I Kyoto', ''],
    ['a composition, its last input event after its end (Firefox)', '',
     [['compositionstart'], ['compositionupdate', 'Ky'], ['value', 'Ky'],
      ['compositionupdate', 'Kyoto'], ['beforeinput', 'insertCompositionText', 'Kyoto'],
      ['value', 'Kyoto'], ['compositionend', 'Kyoto'], ['input', 'insertCompositionText', 'Kyoto']],
     'Kyoto', ''],
    ['a composition whose text the browser puts in after its end', '',
     [['compositionstart'], ['compositionupdate', 'Ky'], ['compositionend', 'Ky'],
      ['value', 'Ky'], ['input', 'insertCompositionText', 'Ky']], 'Ky', ''],
    ['a word taken up again and corrected', 'helo',
     [['compositionstart'], ['compositionupdate', 'helo'], ['value', 'hello'],
      ['compositionupdate', 'hello'], ['compositionend', 'hello']], 'hello', ''],
    ['a composition given up', 'ab', [['compositionstart'], ['value', 'abx'],
                                      ['compositionupdate', 'x'], ['value', 'ab'],
                                      ['compositionend', '']], 'ab', ''],
    ['a key its keydown took, its input sent all the same', '',
     [['keydown', 'a', 'KeyA', 65], ['beforeinput', 'insertText', 'a'], ['keyup', 'a'],
      ['beforeinput', 'insertText', 'b']], 'ab', ''],
    ['an input method\'s keydown (229), then its composition', '',
     [['keydown', 'k', 'KeyK', 229], ['compositionstart'], ['value', 'k'],
      ['compositionupdate', 'k'], ['compositionend', 'k'], ['keyup', 'k']], 'k', ''],
    ['an input event with no beforeinput (the insertText command)', 'a',
     [['value', 'az'], ['input', 'insertText', 'z']], 'az', ''],
    ['edits with no key: undo, a word deleted', 'ab',
     [['beforeinput', 'historyUndo', null], ['beforeinput', 'deleteWordBackward', null]],
     'ab', ''],
  ];
  const run = async ([name, typed, steps, first, second]) => {
    const page = await open('/');
    await page.click('#keyboard');
    if (typed) await keys(page, '=' + typed);
    await page.evaluate(async (steps) => {
      const input = document.activeElement;
      const send = (e) => input.dispatchEvent(e);
      const init = {bubbles: true, cancelable: true};
      for (const [kind, a, b, c] of steps) {
        if (kind === 'value') {
          input.value = a;
          input.setSelectionRange(a.length, a.length);
        } else if (kind === 'keydown' || kind === 'keyup') {
          const e = new KeyboardEvent(kind, {...init, key: a, code: b || ''});
          Object.defineProperty(e, 'keyCode', {get: () => c || 0});
          send(e);
        } else if (kind.startsWith('composition')) {
          send(new CompositionEvent(kind, {...init, data: a || ''}));
        } else if (kind === 'paste') {
          const dataTransfer = new DataTransfer();
          dataTransfer.setData('text/plain', a);
          send(new InputEvent('beforeinput', {...init, inputType: 'insertFromPaste', dataTransfer}));
        } else {
          send(new InputEvent(kind, {...init, inputType: a, data: b,
                                     isComposing: a.includes('Composition')}));
        }
      }
      // After what the page put off until the browser had done with the events (a composition's
      // end may be taken then): a timer set now runs after the timers set before it.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }, steps);
    await settle(page);
    const rows = await screen(page);
    const value = (row) => rows[row - 1].slice(40, 65).trimEnd();
    assert.deepEqual([value(10), value(11)], [first, second], name);
    // The input holds the cells' text, nothing the events put in it.
    assert.equal((await fieldOf(page)).value, second ? second : first, name);
    await close(page);
  };
  for (let i = 0; i < cases.length; i += 4) await Promise.all(cases.slice(i, i + 4).map(run));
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

test('keys: the page keeps the form\'s keys; the rest, and all after the end, are the browser\'s',
     async () => {
  const page = await open('/');
  await page.evaluate(() => {
    window.prevented = [];
    window.addEventListener('keydown', (e) => {
      if (!['Control', 'Meta', 'Shift'].includes(e.key)) {
        window.prevented.push([e.key, e.defaultPrevented]);
      }
    });
  });
  // a and Escape are the form's, taken. F1 and F6 are PC keys the form does not use, Ctrl-L,
  // Ctrl-F and Ctrl-R control codes it does not use: the browser's (the address bar, find,
  // reload; headless, they do nothing here). Control+= (zoom) and Meta+a are no PC keys. The
  // page stays, and the screen shows only the a.
  await keys(page, 'a', 'F1', 'F6', 'Control+l', 'Control+f', 'Control+=', 'Meta+a', 'Shift');
  assert.equal((await screen(page))[9], '           Accepts Unedited Input  --> :a' + ' '.repeat(24) + ':');
  await keys(page, 'Escape');
  assert.equal(await finish(page), 0);
  await page.keyboard.press('b');
  assert.deepEqual(await page.evaluate(() => window.prevented), [
    ['a', true], ['F1', false], ['F6', false], ['l', false], ['f', false], ['=', false],
    ['a', false], ['Escape', true], ['b', false],
  ]);
  await close(page);
});

test('keys: Tab and Shift-Tab leave the screen, and keys on a control are that control\'s',
     async () => {
  const page = await open('/');
  await page.evaluate(() => {
    window.tabs = [];
    window.addEventListener('keydown', (e) => {
      if (e.key === 'Tab') window.tabs.push(e.defaultPrevented);
    });
  });
  // A click on the screen gives the focus to the input over the field being edited.
  await page.click('#keyboard');
  assert.equal(await activeId(page), 'field');
  await keys(page, '=ab');
  // Tab: to the row of keys (one stop); its Right arrow moves among them and is no key of the
  // program's; Enter presses the button, which sends its key: End.
  await press(page, 'Tab');
  assert.equal(await activeId(page), 'BUTTON');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Enter');
  for (let i = 0; i < 9; i++) await press(page, 'ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'End');
  await keys(page, 'Enter');
  assert.deepEqual(await cursorOf(page), {row: 10, col: 65, visible: true});
  // Shift-Tab back to the field, where the keys are the program's again, and once more off the
  // screen: the screen is one stop, the field's input while there is one.
  await press(page, 'Shift+Tab');
  assert.equal(await activeId(page), 'field');
  await keys(page, 'Home', '=c');
  await press(page, 'Shift+Tab');
  assert.ok(!['field', 'keyboard'].includes(await activeId(page)), await activeId(page));
  assert.equal((await screen(page))[9],
               '           Accepts Unedited Input  --> :cb' + ' '.repeat(23) + ':');
  // None of the Tabs was taken from the browser.
  assert.deepEqual(await page.evaluate(() => window.tabs), [false, false, false]);
  await close(page);
});

test('keys: typed while the page loads, all kept, in order, each once', async () => {
  const cases = [
    // the file held back until the keys are typed, and what the page has by then
    ['/vellumix.wasm', 'nothing of the program: no decoder yet'],
    ['/glyphs.bin', 'the program loaded, its decoder up, its main not yet run'],
  ];
  for (const [held, stage] of cases) {
    let release;
    let asked;
    const requested = new Promise((resolve) => { asked = resolve; });
    holds = new Map([[held, new Promise((resolve) => {
      release = resolve;
      asked();
    })]]);
    const page = await newPage();
    // Every keydown as a listener after the page's own sees it: taken (its default action
    // prevented) or left to the browser.
    await page.evaluateOnNewDocument(() => {
      window.seen = [];
      window.addEventListener('keydown', (e) => window.seen.push([e.key, e.defaultPrevented]));
    });
    await page.goto(origin + '/', {waitUntil: 'domcontentloaded'});
    await requested;
    if (held === '/glyphs.bin') {
      await page.waitForFunction(() => window.vellumix.loaded(), {timeout: WAIT_MS});
    }
    assert.equal(await page.evaluate(() => window.vellumix.waiting()), false, stage);
    // Straight after navigating, as a person types, into two fields: then a browser shortcut
    // (zoom), which stays the browser's and never reaches the program.
    await page.keyboard.type('early');
    await press(page, 'Enter');
    await page.keyboard.type('ok');
    await press(page, 'Control+=');
    release();
    holds = new Map();
    await settle(page);
    const rows = await screen(page);
    assert.deepEqual([rows[9], rows[10]], [
      '           Accepts Unedited Input  --> :early' + ' '.repeat(20) + ':',
      '           Accepts Alpha Only      --> :ok' + ' '.repeat(23) + ':',
    ], stage);
    assert.deepEqual(await cursorOf(page), {row: 11, col: 43, visible: true}, stage);
    assert.deepEqual(await page.evaluate(() => window.seen), [
      ['e', true], ['a', true], ['r', true], ['l', true], ['y', true], ['Enter', true],
      ['o', true], ['k', true], ['Control', false], ['=', false],
    ], stage);
    // The keys typed are the fields' echo, in both fields, though the program took them all at
    // once and drew them once: not said. Only the opening is.
    assert.deepEqual(await page.evaluate(() => window.vellumix.announced()), [DEMO_OPENING], stage);
    // The keys put the focus on the screen, and so on the field being edited.
    assert.equal(await activeId(page), 'field', stage);
    await close(page);
  }
});

test('run again: a fresh program, without reloading the page', async () => {
  const page = await open('/');
  await keys(page, '=first', 'PageDown');
  assert.equal(await finish(page), 0);
  assert.equal((await screen(page))[19], '           (Readkey was 263)');
  // The button stands where the row of keys stood, with the focus: Enter runs the program again.
  assert.equal(await page.$eval('#again', (e) => e.hidden), false);
  assert.equal(await page.$eval('#keys', (e) => e.hidden), true);
  assert.equal(await activeId(page), 'again');
  await page.evaluate(() => { window.sameDocument = true; });
  await press(page, 'Enter');
  await settle(page);
  assert.equal(await page.evaluate(() => window.sameDocument), true, 'not reloaded');
  assert.equal(await page.evaluate(() => window.vellumix.exitStatus()), null);
  assert.equal(await activeId(page), 'field');
  // A fresh form: the first field empty again, the cursor in it, the keys the program's.
  assert.deepEqual(await cursorOf(page), FIRST_FIELD);
  const field = (prompt, value) => '           ' + prompt + ' --> :' + value.padEnd(25) + ':';
  assert.equal((await screen(page))[9], field('Accepts Unedited Input ', ''));
  await keys(page, 'ArrowDown', '=again', 'Escape');
  assert.equal(await finish(page), 0);
  assert.equal((await screen(page))[10], field('Accepts Alpha Only     ', 'again'));
  assert.equal((await screen(page))[19], '           (Readkey was 268)');
  // Each run said its opening, and its result.
  const said = await page.evaluate(() => window.vellumix.announced());
  assert.equal(said.filter((m) => m === DEMO_OPENING).length, 2, said.join('\n---\n'));
  assert.ok(said.some((m) => m.startsWith('(Readkey was 268)')), said.join('\n---\n'));
  await close(page);
});

test('phone: the screen spans the width, a tap gives the field the focus, text from a soft ' +
     'keyboard fills the form, the row of keys ends the read', async () => {
  const page = await open('/', {viewport: {width: 390, height: 844}, scale: 3, touch: true});
  // Every key event that reaches the page: none the page can name, as no keyboard sends them.
  await page.evaluate(() => {
    window.keyEvents = [];
    window.addEventListener('keydown', (e) => window.keyEvents.push(e.key), true);
  });
  const box = await page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return {left: r.left, right: r.right, bottom: r.bottom, width: c.width};
  });
  // 14 device pixels a column (three to a CSS pixel): 1,120 of the 1,170 across.
  assert.equal(box.width, 1120);
  assert.ok(box.left < 10 && box.right > 380, JSON.stringify(box));
  const keysBox = await page.$eval('#keys', (e) => e.getBoundingClientRect().toJSON());
  assert.ok(keysBox.top >= box.bottom && keysBox.bottom <= 844, 'the keys under the screen');
  // A tap on the screen gives the focus to the first field's input: a soft keyboard comes up.
  await page.tap('#screen');
  assert.equal(await activeId(page), 'field');
  assert.equal((await fieldOf(page)).label, 'Accepts Unedited Input -->');
  // Down, Down, Up, Right, Left: the second field; Home, End, Ins, Del. The focus stays on the
  // field being edited all the while, the buttons never taking it.
  const tap = async (label) => {
    const [button] = await page.$$(`xpath/.//div[@id="keys"]/button[text()="${label}"]`);
    await button.tap();
    await settle(page);
  };
  for (const label of ['↓', '↓', '↑']) await tap(label);
  assert.deepEqual(await cursorOf(page), {row: 11, col: 41, visible: true});
  for (const label of ['End', '←', 'Home', 'Ins', 'Del']) await tap(label);
  assert.deepEqual(await cursorOf(page), {row: 11, col: 41, visible: true});
  assert.deepEqual([await activeId(page), (await fieldOf(page)).label],
                   ['field', 'Accepts Alpha Only -->']);
  if (chromium) {
    // The browser guide's picture: the page from its heading to the end of its paragraph.
    const bottom = await page.$eval('#intro', (e) => e.getBoundingClientRect().bottom);
    fs.mkdirSync(outDir, {recursive: true});
    await page.screenshot({path: path.join(outDir, 'browser-phone.png'),
                           clip: {x: 0, y: 0, width: 390, height: Math.ceil(bottom) + 8}});
  }
  // The form filled from the soft keyboard, as the demo's test types it from a keyboard: a
  // word composed, a mistake taken back with its backspace, Enter from the row of keys.
  await tap('↑');
  await softType(page, 'Hi ');
  await softWord(page, 'therx');
  await softDelete(page);
  await softType(page, 'e 1!');
  assert.equal((await fieldOf(page)).value, 'Hi there 1!');
  await tap('Enter');
  for (const text of ['ab1 c_[', 'mixed Case 9', '12a3 4', '42']) {
    await softType(page, text);
    await tap('Enter');
  }
  assert.equal(await finish(page), 0);
  assert.deepEqual(await screen(page), finalScreen('Hi there 1!', 'abc_[', 'MIXED CASE 9', '1234',
                                                   '42', 272));
  assert.deepEqual(await page.evaluate(() => window.keyEvents),
                   chromium ? ['Unidentified'] : [], 'no key event but the backspace\'s');
  await close(page);
});

test('screen reader: the focused field named by its prompt, the rows of the screen, the live ' +
     'region, in the accessibility tree', {skip: !chromium && 'needs Chromium\'s DevTools protocol'},
     async () => {
  const page = await open('/');
  const cdp = await cdpOf(page);
  const tree = async () => (await cdp.send('Accessibility.getFullAXTree')).nodes;
  const prop = (n, name) => (n.properties || []).find((p) => p.name === name);
  const text = (n) => (n.name && n.name.value) || '';
  // The element with the focus, as a screen reader is told of it: its role, name and value.
  const focused = async () => {
    const n = (await tree()).find((n) => prop(n, 'focused') && prop(n, 'focused').value.value &&
                                      n.role.value !== 'RootWebArea');
    return n && {role: n.role.value, name: text(n), value: (n.value && n.value.value) || ''};
  };
  await page.click('#keyboard');
  assert.deepEqual(await focused(), {role: 'textbox', name: 'Accepts Unedited Input -->',
                                     value: ''});
  await keys(page, '=typed');
  assert.deepEqual(await focused(), {role: 'textbox', name: 'Accepts Unedited Input -->',
                                     value: 'typed'});
  // Enter: the focus follows the read to the next field.
  await keys(page, 'Enter');
  assert.deepEqual(await focused(), {role: 'textbox', name: 'Accepts Alpha Only -->', value: ''});
  await keys(page, '=x', 'PageDown');
  assert.equal(await finish(page), 0);
  const nodes = await tree();
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  // Rows as static text, and no image standing for the screen.
  const texts = nodes.filter((n) => n.role && n.role.value === 'StaticText').map(text);
  assert.ok(texts.includes('           Accepts Unedited Input  --> :typed                    :'),
            texts.join('\n'));
  assert.ok(texts.includes('           (Readkey was 263)'), texts.join('\n'));
  assert.ok(!nodes.some((n) => n.role && n.role.value === 'image'), 'no image of the screen');
  // The polite live region holds the result line, and no typed key ever reached it.
  const live = nodes.filter((n) => prop(n, 'live') && prop(n, 'live').value.value === 'polite' &&
                                   !(prop(n, 'hidden') && prop(n, 'hidden').value.value));
  const liveText = (n) => [text(n), ...(n.childIds || []).map((id) => byId.get(id))
    .filter(Boolean).map(liveText)].join(' ');
  const region = live.find((n) => liveText(n).includes('(Readkey was 263)'));
  assert.ok(region, 'a polite live region with the result line: ' + live.map(liveText).join(' | '));
  const said = await page.evaluate(() => window.vellumix.announced());
  assert.ok(!said.some((m) => m.includes('typed')), said.join('\n---\n'));
  // The screen's focus has a role, a name and the page's paragraph as its description.
  const focus = nodes.find((n) => n.role && n.role.value === 'application');
  assert.ok(focus && /keys typed here go to the form/.test(text(focus)), 'the screen\'s focus');
  assert.match((focus.description && focus.description.value) || '', /Tab leaves the screen/);
  await close(page);
});

test('customer example: edits, a postcode refused and read again, the report', async () => {
  const page = await open('/customer.html');
  const rows = await screen(page);
  assert.ok(rows.some((r) => r.includes('City         │SAINT-ÉTIENNE           │')),
            rows.join('\n'));
  await keys(page, 'ArrowDown', 'Control+y', '=Dorvane & Daughters', 'ArrowDown', 'Control+y',
             '=Chemin des Pr');
  // A French keyboard's é (130) is beyond the street's printable ASCII: refused, as typed.
  if (chromium) await typeForeign(page, 'é', 'Digit2');
  await keys(page, '=es', 'ArrowDown', 'ArrowDown', 'Control+y', 'PageDown');
  assert.ok((await screen(page)).some((r) => r.includes('A postcode has at least one digit')));
  const bells = await page.evaluate(() => window.vellumix.bells());
  assert.ok(bells >= 1, 'the bell rings with the message');
  // The message, written away from the field, is said.
  assert.ok((await page.evaluate(() => window.vellumix.announced()))
    .some((m) => m.includes('A postcode has at least one digit')));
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
  assert.match(await page.$eval('#output', (e) => e.innerText), /Read ended by PgDn/);
  assert.equal(await page.$eval('h1', (e) => e.textContent), 'VELLUMIX customer record');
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
  // The report is said, at once, as the program waits for its key.
  const said = await page.evaluate(() => window.vellumix.announced());
  assert.match(said[said.length - 1], /Illegal function call[^]*Hit any key to return to system/);
  await keys(page, 'c');
  assert.equal(await finish(page), 1);
  assert.ok((await screen(page)).includes('Hit any key to return to system'),
            'the report stays');
  await close(page);
});

test('drawing: every glyph and colour, blink, the cursor, lines that join', async () => {
  const page = await open('/test/charset.html');
  assert.deepEqual(await page.$eval('#screen', (c) => [c.width, c.height]), [720, 400]);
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
    for (const until = Date.now() + WAIT_MS; states.size < 2 && Date.now() < until;) {
      states.add((await cellPixels(page, row, col)).slice(from * 9, to * 9).includes(colour));
      await sleep(50);
    }
    return states.size;
  };
  assert.equal(await seen(10, 41, 0, 16, 'ffffff'), 2, 'the blinking B both shown and hidden');
  // The cursor: over its cell's scan lines 13 and 14 (an element over the canvas), in the cell's
  // foreground, blinking.
  assert.deepEqual(await cursorOf(page), {row: 21, col: 41, visible: true});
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
    await sleep(50);
  }
  assert.deepEqual([...phases].sort(), ['0', '1'], 'the cursor both shown and hidden');
  // The box: its lines run on from cell to cell and row to row without a gap. Pixel
  // coordinates on the 720 x 400 canvas; the box's top left cell is row 12, column 41.
  const line = (x0, y0, x1, y1) => page.evaluate((a, b, c, d) => {
    const ctx = document.getElementById('screen').getContext('2d');
    const data = ctx.getImageData(a, b, c - a + 1, d - b + 1).data;
    for (let i = 0; i < data.length; i += 4) if (data[i] !== 0xaa) return false;
    return true;
  }, x0, y0, x1, y1);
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

test('drawing: the screen fills its window, crisp at every device pixel ratio', async () => {
  const sizes = [
    // viewport, device pixels per CSS pixel (a zoom of 125% is 1.25), canvas pixels across
    [{width: 760, height: 600}, 1, 720],
    [{width: 1280, height: 800}, 1, 1200],
    [{width: 1024, height: 640}, 1.25, 1200],  // the same window zoomed to 125%
    [{width: 853, height: 533}, 1.5, 1120],    // and to 150%
    [{width: 2560, height: 1440}, 1, 1440],    // at most twice its size, in CSS pixels...
    [{width: 2048, height: 1152}, 1.25, 1760],  // ...so that zoom makes it larger
    [{width: 844, height: 390}, 3, 1520],      // a phone held sideways: its height
    [{width: 600, height: 300}, 1, 288],       // smaller than the screen: scaled down
  ];
  for (const [viewport, scale, want] of sizes) {
    const name = viewport.width + 'x' + viewport.height + ' at ' + scale;
    const page = await open('/', {viewport, scale});
    const shown = await page.$eval('#screen', (c) => ({
      width: c.width, height: c.height, shown: c.getBoundingClientRect().width * devicePixelRatio,
      right: c.getBoundingClientRect().right, bottom: c.getBoundingClientRect().bottom,
      keys: document.getElementById('keys').getBoundingClientRect().bottom,
    }));
    if (want >= 720) {
      // As many canvas pixels as device pixels, 80 whole cells across and 25 down.
      assert.equal(shown.width, want, name);
      assert.ok(Math.abs(shown.shown - want) < 0.05, name + ': shown at ' + shown.shown);
      assert.equal(shown.width % 80, 0, name);
      assert.equal(shown.height % 25, 0, name);
      // The screen and the keys under it in the window, with no scrolling.
      assert.ok(shown.right <= viewport.width && shown.keys <= viewport.height,
                name + ': ' + JSON.stringify(shown));
    } else {
      assert.ok(Math.abs(shown.shown - want) < 1, name + ': shown at ' + shown.shown);
    }
    await close(page);
  }
});

test('drawing: at a zoom of 125% and 150%, every glyph as sharp as at 100%', async () => {
  // What the browser shows of the screen, as an image of device pixels: only the palette's
  // colours (no pixel blended from two), and the same letter the same in each of its cells.
  for (const scale of [1.25, 1.5]) {
    const page = await open('/', {viewport: {width: 1024, height: 640}, scale});
    await keys(page, '=xxxxxxxx');
    const shot = await page.screenshot({encoding: 'base64'});
    const result = await page.evaluate(async (png) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + png;
      await img.decode();
      // The canvas's pixels in the picture of the window: from its first device pixel, as many.
      const screen = document.getElementById('screen');
      const box = screen.getBoundingClientRect();
      const c = document.createElement('canvas');
      c.width = screen.width;
      c.height = screen.height;
      const ctx = c.getContext('2d');
      ctx.drawImage(img, -Math.round(box.left * devicePixelRatio),
                    -Math.round(box.top * devicePixelRatio));
      const data = ctx.getImageData(0, 0, c.width, c.height).data;
      const colours = new Set();
      for (let i = 0; i < data.length; i += 4) {
        colours.add(((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]).toString(16)
          .padStart(6, '0'));
      }
      // The x typed into columns 41 to 48 of row 10, cell by cell.
      const w = c.width / 80;
      const h = c.height / 25;
      const cells = [];
      for (let col = 40; col < 48; col++) {
        const cell = ctx.getImageData(Math.round(col * w), Math.round(9 * h), Math.floor(w),
                                      Math.floor(h)).data;
        cells.push(Array.from(cell).join(','));
      }
      return {size: [img.width, img.height], colours: [...colours].sort(),
              sameCells: new Set(cells).size};
    }, shot);
    assert.deepEqual(result.size, [1024 * scale, 640 * scale], 'a picture of device pixels');
    assert.deepEqual(result.colours.filter((c) => !PALETTE.includes(c)), [],
                     'blended colours at ' + scale);
    assert.equal(result.sameCells, 1, 'every x alike at ' + scale);
    await close(page);
  }
});

test('site: served compressed by a plain static server, nothing from another origin', async () => {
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
  // The browser asked for brotli, and got every file so.
  assert.deepEqual(server.requests.filter((r) => r.encoding !== 'br').map((r) => r.path), []);
  // The server's choice by Accept-Encoding, asked by hand.
  const get = (file, acceptEncoding) => new Promise((resolve, reject) => {
    const headers = acceptEncoding === null ? {} : {'Accept-Encoding': acceptEncoding};
    http.get(origin + file, {headers}, (res) => {
      let bytes = 0;
      res.on('data', (d) => { bytes += d.length; });
      res.on('end', () => resolve({encoding: res.headers['content-encoding'] || 'none',
                                   vary: res.headers.vary, bytes}));
    }).on('error', reject);
  });
  const raw = fs.statSync(path.join(siteDir, 'vellumix.wasm')).size;
  const cases = [
    // Accept-Encoding          sent as
    [null, 'none'],
    ['gzip, deflate', 'gzip'],
    ['gzip, deflate, br, zstd', 'br'],
    ['br;q=0, gzip', 'gzip'],
    ['identity', 'none'],
    ['*', 'br'],
  ];
  for (const [accept, want] of cases) {
    const got = await get('/vellumix.wasm', accept);
    assert.equal(got.encoding, want, String(accept));
    assert.equal(got.vary, 'Accept-Encoding', String(accept));
    assert.equal(got.bytes === raw, want === 'none', String(accept) + ': ' + got.bytes + ' bytes');
  }
});
