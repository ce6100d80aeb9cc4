// The page's side of the browser's device: the device the program's console shows its screen on
// and takes its keys from (console/src/web/browser_device.cpp imports it through web/device.js),
// and the runner that starts the program, and starts it again.
//
// A page has a canvas with the id "screen" in a frame of its own, then loads this script, naming
// the program (its Emscripten script NAME.js and its WebAssembly NAME.wasm, beside the page):
//
//   <div id="frame"><canvas id="screen" aria-hidden="true"></canvas></div>
//   <script src="page.js" data-program="vellumix"></script>
//
// Around the canvas the script builds what the screen needs besides its pixels: the screen's
// text as 25 rows for a screen reader, a polite live region for what the program writes, the
// element that takes the focus (and with it the keys), a text input over the field being edited
// that takes it in its place, the program's cursor, a row of buttons for the keys a soft keyboard
// lacks, and "Run again" for when the program has ended. An element with
// the id "status" gets the program's state, and one with the id "output" what it prints.
//
// Drawing. The device draws the 25 x 80 cells itself, as the PC's display adapter did: a cell is
// 9 x 16 pixels of its glyph (from glyphs.bin, next to this script; made by web/make_glyphs.cpp)
// in the attribute's foreground on its background, the blink bit blinking the foreground. The
// screen fills the room the window gives it (its width, and its height less the heading above it
// and the row of keys under it), up to twice its own size in CSS pixels, so that it grows with
// the window and with the browser's zoom. The canvas holds as many pixels as it is shown on: a cell is a whole number of device
// pixels each way, the same in every cell, and each pixel of a glyph a block of whole device
// pixels, so that the screen is crisp at every device pixel ratio. The cursor is the PC's: two
// scan lines near the bottom of its cell, in the cell's foreground, blinking. It is an element
// over the canvas whose blink the browser's compositor runs, so that a waiting program with its
// cursor shown costs the page's main thread nothing.
//
// Keys. The keys are the window's keydown events while the focus is on the screen (the field's
// input, when there is one) or on nothing (a page just opened), and the text that arrives in the
// field's input as input events (a soft keyboard's, an IME's, a paste; see "The field being
// edited"), queued from the moment this script runs: a key typed while the program is
// still loading, or before it first asks for a key, waits in the queue and reaches the program in
// the order typed. The page keeps only the keys the form routines answer to (KEPT_SCANS and
// keptKey below); the program's decoder (vellumix_decode_browser_key) says which key an event is,
// and every other event is left to the browser: Tab and Shift-Tab move the focus off the screen,
// the browser's shortcuts work. Until the decoder has loaded, the page keeps the same keys by
// their names, and none with Ctrl, Alt or Meta. After the program ends, every key is the
// browser's.
//
// window.vellumix is a small hook for tests and host pages (docs/browser.md, "A test hook").
(function () {
  'use strict';

  const ROWS = 25;
  const COLS = 80;
  const CELL_W = 9;
  const CELL_H = 16;
  const WIDTH = COLS * CELL_W;
  const HEIGHT = ROWS * CELL_H;
  // The screen grows with its window up to this many CSS pixels per pixel of its own.
  const MAX_CSS_SCALE = 2;
  // The PC's sixteen text colours, 0 black to 15 bright white.
  const PALETTE = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  const BLINK_BIT = 0x80;
  // The cursor's scan lines, of the cell's 16: the PC's underline, lines 13 and 14.
  const CURSOR_FIRST_LINE = 13;
  const CURSOR_END_LINE = 15;
  // The cursor's blink, on and off, and blinking text's, in milliseconds.
  const CURSOR_BLINK_MS = 534;
  const TEXT_BLINK_MS = 1068;
  // glyphs.bin: for each byte, its code point (4 bytes), then 16 rows of 2 bytes (bit 8 - x is
  // column x), least significant byte first.
  const GLYPH_ENTRY = 4 + 2 * CELL_H;
  // The bell: a short tone, and the frame around the screen lit for as long.
  const BELL_HZ = 800;
  const BELL_MS = 120;
  const BELL_GAIN = 0.05;
  // browser_mods in browser_key_decoder.hpp.
  const MOD_SHIFT = 1;
  const MOD_CTRL = 2;
  const MOD_ALT = 4;
  const MOD_META = 8;
  const MOD_ALT_GRAPH = 16;
  // Room for a key event's code and key, as UTF-8 with its NUL (browser_device.cpp's too).
  const NAME_BYTES = 64;
  // What the decoder returns for an extended key: this plus its scan code; an ordinary key is its
  // code page 437 code.
  const EXTENDED_KEY_BASE = 256;
  // The ordinary keys the form routines answer to, besides the characters (codes from 32 up).
  const BACKSPACE = 8;
  const ENTER = 13;
  const CTRL_Y = 25;
  const ESC = 27;
  const FIRST_CHARACTER = 32;
  // The extended keys they answer to, by scan code: Home, Up, PgUp, Left, Right, End, Down, PgDn,
  // Insert, Delete, and Ctrl-End with Shift-F2 (85, its upper-cased code).
  const FORM_SCANS = [71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 85, 117];
  // A field whose picture upper-cases upper-cases an extended key's scan code too: the codes of
  // the lower-case letters ("g" 103 to "u" 117) then act as the keys of the capitals (Alt-F1, 104,
  // as Up, 72; Ctrl-Left, 115, as Delete, 83), so they are the form's keys as well.
  const LETTER_CASE = 32;
  const KEPT_SCANS = new Set(FORM_SCANS.concat(
    FORM_SCANS.filter((s) => s >= 65 && s <= 90).map((s) => s + LETTER_CASE)));
  // The form's keys by their names, for keys typed before the decoder has loaded.
  const FORM_KEY_NAMES = new Set(['Enter', 'Backspace', 'Escape', 'ArrowUp', 'ArrowDown',
                                  'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown',
                                  'Insert', 'Delete']);
  // The row of buttons under the screen: the keys a soft keyboard lacks, each as the key event
  // it stands for, with its label and, where the label is a sign, its name.
  const KEY_BUTTONS = [
    ['Enter', 'Enter'], ['Escape', 'Esc'], ['ArrowLeft', '←', 'Left'], ['ArrowUp', '↑', 'Up'],
    ['ArrowRight', '→', 'Right'], ['ArrowDown', '↓', 'Down'], ['PageUp', 'PgUp'],
    ['PageDown', 'PgDn'], ['Home', 'Home'], ['End', 'End'], ['Insert', 'Ins', 'Insert'],
    ['Delete', 'Del', 'Delete'],
  ];

  const script = document.currentScript;
  const scriptUrl = script ? script.src : location.href;
  const program = script && script.dataset.program;
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const frame = canvas.parentElement;
  // The palette as the canvas holds pixels: bytes R, G, B, A in memory.
  const colours = PALETTE.map((rgb) =>
    (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >>> 16)) >>> 0);
  const status = document.getElementById('status');
  const output = document.getElementById('output');

  const cells = new Uint8Array(ROWS * COLS * 2);
  let codePoints = null;  // Uint32Array(256): the glyph of each byte, for screen()
  let glyphRows = null;   // Uint16Array(256 * 16)
  const cursor = {row: 1, col: 1, visible: false};
  let blinkOn = true;    // blinking text's phase
  let blinkingCells = false;
  let blinkTimer = 0;
  let bells = 0;
  let audio = null;

  // The canvas as drawn: each cell cellW x cellH of its pixels; colOf[x] and rowOf[y] the glyph's
  // column and row that the cell's pixel x, y shows. cssPixel is CSS pixels per canvas pixel.
  let cellW = CELL_W;
  let cellH = CELL_H;
  let colOf = null;
  let rowOf = null;
  let image = null;
  let pixels = null;
  let cssPixel = 1;
  // The canvas's place in the frame: left and top in CSS pixels, x and y in device pixels, at the
  // device pixel ratio `ratio`.
  const canvasAt = {left: 0, top: 0, x: 0, y: 0, ratio: 1};

  const events = [];     // key events taken and not yet read by the program
  let wake = null;       // resolves the program's wait
  let waiting = false;
  let givenBack = false;
  let exitStatus = null;
  let loaded = false;    // the program's runtime is up, its decoder with it
  let decode = null;     // the program's decoder, once its runtime is up
  const timing = {key: 0, drawn: 0};
  const printed = [];
  const announced = [];

  // --- The page's parts around the canvas ---

  function element(tag, attributes, parent) {
    const e = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, value);
    if (parent) parent.appendChild(e);
    return e;
  }

  // The rules for what this script builds; the page styles the rest.
  element('style', {}, document.head).textContent = [
    '#frame{position:relative}',
    '#screen{display:block}',
    '#rows,#keyboard{position:absolute;left:0;top:0}',
    '#rows{overflow:hidden;color:transparent;pointer-events:none;user-select:none;' +
        'font-family:monospace;white-space:pre}',
    '#rows>div{overflow:hidden}',
    '#keyboard{outline:none;cursor:text}',
    '#frame:focus-within>#keyboard{outline:2px solid #fd5;outline-offset:3px}',
    // The field's input: its text and caret unseen, the caret not blinking either (a blink
    // wakes the page twice a second).
    '#field{position:absolute;margin:0;padding:0;border:0;outline:none;background:transparent;' +
        'color:transparent;caret-color:transparent;caret-animation:manual;font-family:monospace;' +
        'line-height:1;transform-origin:0 0;cursor:text}',
    '#field::selection{color:transparent;background:transparent}',
    '#cursor{position:absolute;left:0;top:0;display:none;pointer-events:none;' +
        'will-change:opacity}',
    '#keys{display:flex;flex-wrap:wrap;justify-content:center;gap:6px;margin:8px 4px 0}',
    '#keys button,#again{font:inherit;color:#eee;background:#333;border:1px solid #888;' +
        'border-radius:6px;touch-action:manipulation}',
    '#keys button{width:3.5em;height:2.75em;padding:0}',
    '#keys button:active{background:#666}',
    '#again{height:2.75em;padding:0 1.5em;margin:8px 4px 0}',
    '#keys button:focus-visible,#again:focus-visible{outline:2px solid #fd5;outline-offset:2px}',
    '#keys[hidden],#again[hidden]{display:none}',
    '.vellumix-unseen{position:absolute;width:1px;height:1px;overflow:hidden;' +
        'clip-path:inset(50%);white-space:nowrap}',
  ].join('\n');

  canvas.removeAttribute('role');
  canvas.removeAttribute('aria-label');
  canvas.setAttribute('aria-hidden', 'true');

  // The screen's text, row by row, over the canvas where each row is shown: what a screen reader
  // reads, and where it shows what it reads.
  const rowsBox = element('div', {id: 'rows', role: 'region', 'aria-label': 'Screen text'}, frame);
  const rowBoxes = [];
  for (let r = 0; r < ROWS; r++) rowBoxes.push(element('div', {}, rowsBox));

  // The cursor: an element over the canvas, placed on its cell's scan lines, in the cell's
  // foreground; its blink an animation of its opacity, which the compositor runs.
  const caret = element('div', {id: 'cursor', 'aria-hidden': 'true'}, frame);
  const caretBlink = caret.animate(
    [{opacity: 1, easing: 'steps(1, end)'}, {opacity: 0, offset: 0.5, easing: 'steps(1, end)'},
     {opacity: 0}],
    {duration: CURSOR_BLINK_MS, iterations: Infinity});

  // What takes the focus, and with it the keys, for the whole screen: over the canvas, as large.
  const keyboard = element('div', {
    id: 'keyboard', tabindex: '0', role: 'application',
    'aria-label': 'The program\'s screen: keys typed here go to the form',
  }, frame);
  // Described by the page's paragraph on it, and its state, where the page has them.
  const described = ['intro', 'status'].filter((id) => document.getElementById(id));
  if (described.length) keyboard.setAttribute('aria-describedby', described.join(' '));

  // What the program writes outside the field being edited, said once by a screen reader.
  const said = element('div', {id: 'said', class: 'vellumix-unseen', 'aria-live': 'polite'});
  frame.after(said);

  // The keys a soft keyboard lacks, under the screen: one stop for Tab, the arrow keys moving
  // among them (a toolbar). A button sends its key to the program and leaves the focus where it
  // was, so that a soft keyboard stays up.
  const keyRow = element('div', {id: 'keys', role: 'toolbar', 'aria-label': 'Keys for the form'});
  frame.after(keyRow);
  const keyButtons = KEY_BUTTONS.map(([key, label, name], i) => {
    const b = element('button', {type: 'button', tabindex: i === 0 ? '0' : '-1'}, keyRow);
    b.textContent = label;
    if (name) b.setAttribute('aria-label', name);
    b.dataset.key = key;
    return b;
  });
  keyRow.addEventListener('mousedown', (e) => e.preventDefault());
  keyRow.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (!b || givenBack) return;
    // What a soft keyboard is composing is typed first: the button's key comes after it.
    flushComposition(e.timeStamp);
    takeNamed(b.dataset.key);
  });
  keyRow.addEventListener('keydown', (e) => {
    const at = keyButtons.indexOf(e.target);
    if (at < 0 || e.altKey || e.ctrlKey || e.metaKey) return;
    const to = {ArrowLeft: at - 1, ArrowRight: at + 1, Home: 0, End: keyButtons.length - 1}[e.key];
    if (to === undefined) return;
    e.preventDefault();
    const next = keyButtons[(to + keyButtons.length) % keyButtons.length];
    for (const b of keyButtons) b.tabIndex = b === next ? 0 : -1;
    next.focus();
  });

  // In the row of keys' place once the program has ended.
  const again = element('button', {id: 'again', type: 'button'});
  again.textContent = 'Run again';
  again.hidden = true;
  keyRow.after(again);
  again.addEventListener('click', () => runAgain());

  // --- The field being edited ---
  //
  // The console says which field the program edits, once when its editor starts on it and once
  // when it leaves it (EditingField and EndEditing, through web/device.js): {row, promptFirst,
  // promptLast, first, last, picture, enterEnds}, columns from 1. The page keeps one text input
  // over that field: named by the prompt as the screen shows it, holding the field's text and
  // its caret at the program's cursor, with the focus while the screen has it. So a soft keyboard
  // comes up for it (numeric for the digit pictures, capitals for the upper-casing ones), an
  // IME's window stands at the field, and a screen reader says the field and its text.
  //
  // The input is the accessible copy of the field and the way in of text from every kind of
  // keyboard; the program's cells are the field as it is. Its text is transparent, as is its
  // caret (the program's cursor is drawn), and its value always the cells': nothing the browser
  // edits in it stays. What arrives as input events becomes the keys the program's decoder knows:
  // text as typed characters, line breaks as Enter, deletions as Backspace and Delete, each once,
  // in order, in the queue of keys. A key its keydown took is not taken again from the input it
  // would make (keyHeld); a composition (an IME's, a soft keyboard's word, a dead key) is taken
  // once, when it ends, and shows its own text over the field meanwhile.
  //
  // The field's cells are the echo of the keys typed, which the live region leaves out: those of
  // every field the program was told to edit since it last drew (echoFields), so that keys typed
  // ahead through several fields are no more said than keys typed one at a time.
  const IME_KEY_CODE = 229;  // a keydown an IME takes: the input events bring its text
  // The input's font, scaled to the row: iOS zooms into a focused input whose font is smaller.
  const FIELD_FONT_PX = 16;
  const MONOSPACE_ADVANCE = 0.6;  // a monospace character's width, in ems
  // The input events that are part of a composition, taken when it ends.
  const COMPOSITION_INPUTS = new Set(['insertCompositionText', 'deleteCompositionText',
                                      'insertFromComposition', 'deleteByComposition']);

  let editing = null;           // the field, as its input shows it
  let pendingField;             // what the console said since the last update, undefined if nothing
  let echoFields = [];
  let fieldInput = null;
  let composing = null;         // {value, start, end}: the input as a composition found it
  let keyHeld = false;          // a key its keydown took is down
  let inputUnderWay = false;    // the browser makes the edit of a beforeinput taken, not yet done

  // The element that takes the keys of the screen: the field's input when there is one.
  function focusTarget() {
    return fieldInput || keyboard;
  }

  function focusScreen() {
    focusTarget().focus({preventScroll: true});
  }

  // Whether keys typed with the focus on `target` are the program's: on the screen, or with the
  // focus on nothing (a page just opened, a click beside every control). A key on a link or a
  // button is that element's.
  function takesKeys(target) {
    return target === keyboard || (fieldInput !== null && target === fieldInput) ||
        onNothing(target);
  }

  function onNothing(target) {
    return target === document.body || target === document.documentElement || !target;
  }

  // A tap or click on the screen puts the focus on it: on the field's input, straight (not on
  // the screen's element first), so that a soft keyboard comes up.
  frame.addEventListener('mousedown', (e) => {
    if (fieldInput && e.target !== fieldInput) e.preventDefault();
  });
  frame.addEventListener('click', () => {
    if (givenBack) return;
    focusScreen();
    syncField();
  });

  // The text of row `row`, columns `from` to `to` (from 1).
  function cellText(row, from, to) {
    let text = '';
    for (let c = from; c <= to; c++) {
      const ch = cells[((row - 1) * COLS + c - 1) * 2];
      text += String.fromCodePoint(codePoints ? codePoints[ch] : ch || 32);
    }
    return text;
  }

  function sameField(a, b) {
    return a.row === b.row && a.promptFirst === b.promptFirst && a.promptLast === b.promptLast &&
        a.first === b.first && a.last === b.last && a.picture === b.picture &&
        a.enterEnds === b.enterEnds;
  }

  function makeInput(f) {
    // The prompt as shown, without its padding: "Accepts Alpha Only -->".
    const prompt = cellText(f.row, f.promptFirst, f.promptLast).trim().replace(/\s+/g, ' ');
    const input = element('input', {
      id: 'field', type: 'text', autocomplete: 'off', autocorrect: 'off', spellcheck: 'false',
      enterkeyhint: f.enterEnds ? 'done' : 'next',
      'aria-label': prompt || 'Field at row ' + f.row + ', column ' + f.first,
    });
    if (f.picture === '9' || f.picture === '#') input.setAttribute('inputmode', 'numeric');
    if (f.picture === '!' || f.picture === '') input.setAttribute('autocapitalize', 'characters');
    return input;
  }

  // The field the console said last, once its cells are drawn: the input over it, named by its
  // prompt, with the focus if the screen had it. A new field has a new input, so that a screen
  // reader says the field the focus moves to; the old one goes once the new one has the focus,
  // so that a soft keyboard stays up.
  function takeField() {
    if (pendingField === undefined) return;
    const f = pendingField;
    pendingField = undefined;
    if (f && editing && fieldInput && sameField(f, editing)) return;
    const old = fieldInput;
    const hadFocus = document.activeElement === keyboard || (old && document.activeElement === old);
    editing = f;
    composing = null;
    fieldInput = f ? makeInput(f) : null;
    if (fieldInput) {
      frame.appendChild(fieldInput);
      placeField();
      syncField();
    }
    keyboard.tabIndex = fieldInput ? -1 : 0;
    if (hadFocus) focusScreen();
    if (old) old.remove();
  }

  // The input over its field's cells, its font the width of a cell (scaled from FIELD_FONT_PX).
  function placeField() {
    if (!fieldInput) return;
    const rowHeight = cellH * cssPixel;
    const colWidth = cellW * cssPixel;
    const scale = colWidth / MONOSPACE_ADVANCE / FIELD_FONT_PX;
    const columns = Math.max(1, editing.last - editing.first + 1);
    Object.assign(fieldInput.style, {
      left: (canvasAt.left + (editing.first - 1) * colWidth) + 'px',
      top: (canvasAt.top + (editing.row - 1) * rowHeight) + 'px',
      width: (columns * colWidth / scale) + 'px',
      height: (rowHeight / scale) + 'px',
      fontSize: FIELD_FONT_PX + 'px',
      transform: 'scale(' + scale + ')',
    });
  }

  // The input's value and caret from the program's cells and cursor: the field's text without
  // its trailing blanks, as far as the cursor at least. Left alone while a composition is under
  // way or a beforeinput's input event has yet to come, and set only where it differs: a soft
  // keyboard starts afresh on every change.
  function syncField() {
    if (!fieldInput || composing || inputUnderWay) return;
    const text = cellText(editing.row, editing.first, editing.last);
    const caret = cursor.row === editing.row ?
      Math.max(0, Math.min(cursor.col - editing.first, text.length)) : 0;
    const value = text.trimEnd().padEnd(caret);
    if (fieldInput.value !== value) fieldInput.value = value;
    if (fieldInput.selectionStart !== caret || fieldInput.selectionEnd !== caret) {
      fieldInput.setSelectionRange(caret, caret);
    }
  }

  // The key the decoder knows by this name.
  function takeNamed(name) {
    take({code: name, key: name, modifiers: 0});
  }

  // Text as typed characters, a line end (CR, LF or both) as Enter.
  function typeText(text) {
    for (const ch of text.replace(/\r\n?/g, '\n')) {
      if (ch === '\n') takeNamed('Enter');
      else take({code: '', key: ch, modifiers: 0});
    }
  }

  // One input event's edit as keys; others (a history step, a cut, a word deleted, a
  // replacement) are none.
  function typeInput(e) {
    switch (e.inputType) {
      case 'insertText':
      case 'insertFromPaste':
      case 'insertFromDrop':
        typeText(e.data !== null && e.data !== undefined ? e.data :
          e.dataTransfer ? e.dataTransfer.getData('text/plain') : '');
        break;
      case 'insertLineBreak':
      case 'insertParagraph':
        takeNamed('Enter');
        break;
      case 'deleteContentBackward':
        takeNamed('Backspace');
        break;
      case 'deleteContentForward':
        takeNamed('Delete');
        break;
      default:
        return;
    }
    timing.key = e.timeStamp;
  }

  // Every edit the browser would make in the input comes here first: it is turned into keys and
  // not made (where the browser lets it be refused: a soft keyboard's may not, and the input
  // event that follows puts the cells' text back).
  frame.addEventListener('beforeinput', (e) => {
    if (e.target !== fieldInput || COMPOSITION_INPUTS.has(e.inputType)) return;
    e.preventDefault();
    if (givenBack || keyHeld) return;
    // An edit the browser makes all the same has its input event to come: the input keeps the
    // browser's text until then.
    if (!e.cancelable) {
      inputUnderWay = true;
      setTimeout(inputDone);
    }
    typeInput(e);
  });
  // The input event, which a browser sends alone for an edit it made without a beforeinput (text
  // put in by a script's insertText command).
  frame.addEventListener('input', (e) => {
    if (e.target !== fieldInput) return;
    endComposition();
    if (!inputUnderWay && !composing && !keyHeld && !givenBack &&
        !COMPOSITION_INPUTS.has(e.inputType)) {
      typeInput(e);
    }
    inputDone();
  });

  function inputDone() {
    inputUnderWay = false;
    syncField();
  }

  frame.addEventListener('compositionstart', (e) => {
    if (e.target !== fieldInput || givenBack) return;
    composing = {value: fieldInput.value, start: fieldInput.selectionStart,
                 end: fieldInput.selectionEnd};
    // The composition's own text shows over the field, in the field's colours, until it ends.
    const attr = cells[((editing.row - 1) * COLS + editing.first - 1) * 2 + 1];
    fieldInput.style.color = cssColour(attr & 0x0f);
    fieldInput.style.background = cssColour((attr >> 4) & 0x07);
  });
  // The composition's end. The browser has put its text in the input by then, or puts it there
  // before the input event that follows: then the end is taken at that event, or once the
  // browser has done with the events of this one.
  frame.addEventListener('compositionend', (e) => {
    if (e.target !== fieldInput || !composing) return;
    composing.ended = e.timeStamp;
    if (fieldInput.value !== composing.value) endComposition();
    else setTimeout(endComposition);
  });

  // Takes a composition that has ended (and not yet been taken).
  function endComposition() {
    if (!composing || composing.ended === undefined) return;
    flushComposition(composing.ended);
    composing = null;
    fieldInput.style.color = fieldInput.style.background = '';
    syncField();
  }

  // What the composition did to the input since it began (or was last taken), as keys: a
  // Backspace for each character it replaced before the caret (a word taken up again to be
  // corrected), then the text it put there. It starts again from the input as it now is.
  function flushComposition(stamp) {
    if (!composing || givenBack) return;
    const before = composing.value;
    const after = fieldInput.value;
    const tail = before.slice(composing.end);
    if (after !== before && after.endsWith(tail)) {
      const head = after.slice(0, after.length - tail.length);
      const kept = before.slice(0, composing.start);
      let same = 0;
      while (same < kept.length && same < head.length && kept[same] === head[same]) same++;
      for (let i = same; i < kept.length; i++) takeNamed('Backspace');
      typeText(head.slice(same));
      timing.key = stamp;
    }
    composing = {value: after, start: fieldInput.selectionStart, end: fieldInput.selectionEnd};
  }

  window.addEventListener('keyup', () => { keyHeld = false; }, true);
  window.addEventListener('blur', () => { keyHeld = false; });

  // --- Drawing ---

  function drawCell(index) {
    const ch = cells[index * 2];
    const attr = cells[index * 2 + 1];
    const fore = colours[attr & 0x0f];
    const back = colours[(attr >> 4) & 0x07];
    const hidden = (attr & BLINK_BIT) !== 0 && !blinkOn;
    const row = (index / COLS) | 0;
    const col = index % COLS;
    const width = COLS * cellW;
    let at = row * cellH * width + col * cellW;
    const glyph = ch * CELL_H;
    for (let y = 0; y < cellH; y++, at += width) {
      const bits = hidden ? 0 : glyphRows[glyph + rowOf[y]];
      for (let x = 0; x < cellW; x++) {
        pixels[at + x] = (bits >> (CELL_W - 1 - colOf[x])) & 1 ? fore : back;
      }
    }
  }

  // Draws the cells of `rowMask` (bit r for row r + 1) and puts the rows they span on the canvas.
  function draw(rowMask) {
    if (!glyphRows) return;
    let first = ROWS;
    let last = -1;
    for (let r = 0; r < ROWS; r++) {
      if (!(rowMask & (1 << r))) continue;
      for (let c = 0; c < COLS; c++) drawCell(r * COLS + c);
      first = Math.min(first, r);
      last = Math.max(last, r);
    }
    if (last >= first) {
      context.putImageData(image, 0, 0, 0, first * cellH, COLS * cellW, (last - first + 1) * cellH);
    }
  }

  const ALL_ROWS = (1 << ROWS) - 1;

  // The rows that hold a blinking cell, as a mask for draw().
  function blinkingRows() {
    let mask = 0;
    for (let r = 0; r < ROWS; r++) {
      for (let c = 0; c < COLS; c++) {
        if (cells[(r * COLS + c) * 2 + 1] & BLINK_BIT) { mask |= 1 << r; break; }
      }
    }
    return mask;
  }

  // Blinking text costs nothing while nothing blinks: the timer runs only while a cell has the
  // blink bit.
  function updateBlinkTimer() {
    const needed = !givenBack && blinkingCells;
    if (needed && !blinkTimer) {
      blinkTimer = setInterval(() => {
        blinkOn = !blinkOn;
        draw(blinkingRows());
      }, TEXT_BLINK_MS / 2);
    } else if (!needed && blinkTimer) {
      clearInterval(blinkTimer);
      blinkTimer = 0;
      if (!blinkOn) {
        blinkOn = true;
        draw(blinkingRows());
      }
    }
  }

  function placeCursor(restart) {
    if (!cursor.visible || givenBack) {
      caret.style.display = 'none';
      return;
    }
    const attr = cells[((cursor.row - 1) * COLS + (cursor.col - 1)) * 2 + 1];
    const top = Math.floor(CURSOR_FIRST_LINE * cellH / CELL_H);
    const end = Math.floor(CURSOR_END_LINE * cellH / CELL_H);
    const style = caret.style;
    style.display = 'block';
    style.background = cssColour(attr & 0x0f);
    // Moved by a transform, which places it to a fraction of a pixel as layout cannot, onto whole
    // device pixels: its edges as sharp as the glyphs'.
    const device = cssPixel * canvasAt.ratio;  // device pixels per canvas pixel
    const x = canvasAt.x + (cursor.col - 1) * cellW * device;
    const y = canvasAt.y + ((cursor.row - 1) * cellH + top) * device;
    style.transform = 'translate(' + x / canvasAt.ratio + 'px,' + y / canvasAt.ratio + 'px)';
    style.width = (cellW * cssPixel) + 'px';
    style.height = ((end - top) * cssPixel) + 'px';
    // The cursor shows at once where it went.
    if (restart) caretBlink.currentTime = 0;
  }

  // Colour `i` of the palette as CSS gives it.
  function cssColour(i) {
    return '#' + PALETTE[i].toString(16).padStart(6, '0');
  }

  function ring() {
    bells++;
    frame.classList.add('bell');
    setTimeout(() => frame.classList.remove('bell'), BELL_MS);
    try {
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      if (!AudioContext) return;
      if (!audio) audio = new AudioContext();
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = BELL_HZ;
      gain.gain.value = BELL_GAIN;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + BELL_MS / 1000);
    } catch (e) {
      // No sound to be had: the frame's flash is the bell.
    }
  }

  function outerSize(e, axis) {
    const style = getComputedStyle(e);
    const [a, b] = axis === 'x' ? ['Left', 'Right'] : ['Top', 'Bottom'];
    return parseFloat(style['margin' + a]) + parseFloat(style['margin' + b]);
  }

  // Fits the screen to the window: the width the frame's container gives it, and the window's
  // height less what is above the screen (the page's heading) and the row of keys under it, so
  // that the three are seen at once; at most MAX_CSS_SCALE times the screen's own size, so that
  // in a large window the screen grows with the browser's zoom. At a scale of a device pixel per
  // pixel or more, the cells are whole device pixels each way; below, the canvas keeps the
  // screen's own size and the browser makes it smaller.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const chromeX = frame.offsetWidth - canvas.offsetWidth + outerSize(frame, 'x');
    const chromeY = frame.offsetHeight - canvas.offsetHeight + outerSize(frame, 'y');
    const under = Math.max(keyRow.offsetHeight + outerSize(keyRow, 'y'),
                           again.hidden ? 0 : again.offsetHeight + outerSize(again, 'y'));
    const above = frame.getBoundingClientRect().top + window.scrollY -
        parseFloat(getComputedStyle(frame).marginTop);
    const roomX = frame.parentElement.clientWidth - chromeX;
    const roomY = window.innerHeight - above - chromeY - under;
    const scale = Math.max(0, Math.min(roomX / WIDTH, roomY / HEIGHT, MAX_CSS_SCALE)) * ratio;
    const [w, h] = scale >= 1 ? [Math.floor(CELL_W * scale), Math.floor(CELL_H * scale)]
                              : [CELL_W, CELL_H];
    const shownWidth = scale >= 1 ? COLS * w : Math.max(1, Math.floor(WIDTH * scale));
    cssPixel = shownWidth / (COLS * w) / ratio;
    canvas.style.width = (COLS * w * cssPixel) + 'px';
    canvas.style.height = (ROWS * h * cssPixel) + 'px';
    canvas.style.imageRendering = scale >= 1 ? 'pixelated' : 'auto';
    if (w !== cellW || h !== cellH || !image) {
      cellW = w;
      cellH = h;
      colOf = Uint8Array.from({length: w}, (_, x) => Math.floor(x * CELL_W / w));
      rowOf = Uint8Array.from({length: h}, (_, y) => Math.floor(y * CELL_H / h));
      canvas.width = COLS * w;
      canvas.height = ROWS * h;
      image = context.createImageData(COLS * w, ROWS * h);
      pixels = new Uint32Array(image.data.buffer);
      draw(ALL_ROWS);
    }
    // Where the canvas is in the frame: in CSS pixels for what lies over it, and as the device
    // pixel the browser draws its first pixel on (its place rounded), for the cursor, which the
    // compositor draws as it is placed, between device pixels too.
    const frameBox = frame.getBoundingClientRect();
    const box = canvas.getBoundingClientRect();
    canvasAt.left = box.left - frameBox.left - frame.clientLeft;
    canvasAt.top = box.top - frameBox.top - frame.clientTop;
    canvasAt.x = Math.round(box.left * ratio) - (frameBox.left + frame.clientLeft) * ratio;
    canvasAt.y = Math.round(box.top * ratio) - (frameBox.top + frame.clientTop) * ratio;
    canvasAt.ratio = ratio;
    const over = {left: canvasAt.left + 'px', top: canvasAt.top + 'px',
                  width: canvas.style.width, height: canvas.style.height};
    Object.assign(rowsBox.style, over);
    Object.assign(keyboard.style, over);
    const rowHeight = cellH * cssPixel;
    for (const box of rowBoxes) {
      box.style.height = box.style.lineHeight = rowHeight + 'px';
      box.style.fontSize = (rowHeight * 0.8) + 'px';
    }
    placeCursor(false);
    placeField();
  }

  // --- What a screen reader gets ---

  function rowText(r) {
    let text = '';
    for (let c = 0; c < COLS; c++) {
      const ch = cells[(r * COLS + c) * 2];
      text += String.fromCodePoint(codePoints ? codePoints[ch] : ch || 32);
    }
    return text.trimEnd();
  }

  // The rows the program wrote outside the field being edited since the last announcement, each
  // with its text as it was just written (later echoes of keys in the same row are not its).
  const written = new Map();

  // Whether the cell of row r + 1, column c + 1 is in a field edited since the last update.
  function isEcho(r, c) {
    for (const f of echoFields) {
      if (r === f.row - 1 && c >= f.first - 1 && c <= f.last - 1) return true;
    }
    return false;
  }

  // The rows in which `shown` writes other characters than the cells hold, outside the field
  // being edited, as a mask like dirtyRows.
  function writtenRows(shown, dirtyRows) {
    let mask = 0;
    for (let r = 0; r < ROWS; r++) {
      if (!(dirtyRows & (1 << r))) continue;
      for (let c = 0; c < COLS; c++) {
        const i = (r * COLS + c) * 2;
        if (shown[i] !== cells[i] && !isEcho(r, c)) {
          mask |= 1 << r;
          break;
        }
      }
    }
    return mask;
  }

  // Says what was written since the last time, once, in the live region: when the program reads
  // keys or waits for one, and when it ends.
  function announce() {
    if (written.size === 0) return;
    const lines = [...written.keys()].sort((a, b) => a - b).map((r) => written.get(r).trim())
      .filter((text) => text !== '');
    written.clear();
    if (lines.length === 0) return;
    const message = lines.join('\n');
    announced.push(message);
    said.textContent = message;
  }

  // --- The device: what web/device.js hands the program's calls to ---

  const device = {
    rows: ROWS,
    cols: COLS,
    show(shown, dirtyRows, row, col, visible, bell) {
      const fresh = writtenRows(shown, dirtyRows);
      cells.set(shown);
      const moved = cursor.row !== row || cursor.col !== col || cursor.visible !== visible;
      cursor.row = row;
      cursor.col = col;
      cursor.visible = visible;
      if (dirtyRows) {
        blinkingCells = false;
        for (let i = 1; i < cells.length; i += 2) {
          if (cells[i] & BLINK_BIT) { blinkingCells = true; break; }
        }
        for (let r = 0; r < ROWS; r++) {
          if (!(dirtyRows & (1 << r))) continue;
          const text = rowText(r);
          if (fresh & (1 << r)) written.set(r, text);
          rowBoxes[r].textContent = text;
        }
      }
      draw(dirtyRows);
      placeCursor(moved);
      timing.drawn = performance.now();
      if (bell) ring();
      updateBlinkTimer();
      takeField();
      echoFields = editing ? [editing] : [];
      syncField();
    },
    // The field the program edits from now on, or null: taken with the next update, or as the
    // program waits if none comes.
    editing(field) {
      pendingField = field;
      if (field) echoFields.push(field);
    },
    wait() {
      takeField();
      announce();
      if (events.length > 0) return Promise.resolve();
      waiting = true;
      return new Promise((resolve) => { wake = resolve; });
    },
    read() {
      announce();
      return events.shift() || null;
    },
    giveBack() {
      pendingField = null;
      takeField();
      givenBack = true;
      events.length = 0;
      announce();
      updateBlinkTimer();
      placeCursor(false);
    },
  };
  globalThis.vellumixDevice = device;

  function take(event) {
    events.push(event);
    if (wake) {
      const resolve = wake;
      wake = null;
      waiting = false;
      resolve();
    }
  }

  function modifiersOf(e) {
    return (e.shiftKey ? MOD_SHIFT : 0) | (e.ctrlKey ? MOD_CTRL : 0) | (e.altKey ? MOD_ALT : 0) |
        (e.metaKey ? MOD_META : 0) |
        (e.getModifierState && e.getModifierState('AltGraph') ? MOD_ALT_GRAPH : 0);
  }

  // Whether the decoder's key is one the form routines answer to (see KEPT_SCANS).
  function keptKey(decoded) {
    if (decoded < 0) return false;
    if (decoded >= EXTENDED_KEY_BASE) return KEPT_SCANS.has(decoded - EXTENDED_KEY_BASE);
    return decoded >= FIRST_CHARACTER || decoded === BACKSPACE || decoded === ENTER ||
        decoded === CTRL_Y || decoded === ESC;
  }

  // Whether a key typed before the decoder has loaded is the program's: a character or one of
  // the form's named keys, without Ctrl, Alt or Meta (AltGr, which some systems report as Ctrl
  // and Alt, types characters). Any other key is left to the browser and never reaches the
  // program, so that no key acts twice, in the browser and in a field.
  function keptWhileLoading(key, modifiers) {
    if (modifiers & MOD_META) return false;
    if ((modifiers & (MOD_CTRL | MOD_ALT)) !== 0 && (modifiers & MOD_ALT_GRAPH) === 0) return false;
    return FORM_KEY_NAMES.has(key) || [...key].length === 1;
  }

  // A keydown of a composition, or one an IME takes (229), is no key: the composition's text
  // comes when it ends, the IME's as input events. A key taken with the focus on nothing puts
  // the focus on the screen, where the next keys go and a screen reader follows them.
  window.addEventListener('keydown', (e) => {
    endComposition();
    if (givenBack || e.isComposing || e.keyCode === IME_KEY_CODE || composing ||
        !takesKeys(e.target)) {
      return;
    }
    const code = e.code || '';
    const key = e.key || '';
    const modifiers = modifiersOf(e);
    const taken = decode ? keptKey(decode(code, key, modifiers)) : keptWhileLoading(key, modifiers);
    if (!taken) return;  // the browser's
    e.preventDefault();
    keyHeld = true;
    timing.key = e.timeStamp;
    take({code: code, key: key, modifiers: modifiers});
    if (onNothing(e.target)) focusScreen();
  }, true);

  // --- The program ---

  function say(text) {
    if (status) status.textContent = text;
  }

  function print(text, isError) {
    printed.push(text);
    if (!output) return;
    const line = document.createElement('span');
    if (isError) line.className = 'error';
    line.textContent = text + '\n';
    output.appendChild(line);
  }

  function ended(value) {
    if (exitStatus !== null) return;
    const hadFocus = takesKeys(document.activeElement) || keyRow.contains(document.activeElement);
    exitStatus = value;
    waiting = false;
    givenBack = true;
    announce();
    updateBlinkTimer();
    placeCursor(false);
    say('The program ended with status ' + value + '.');
    keyRow.hidden = true;
    again.hidden = false;
    if (hadFocus) {
      again.focus({preventScroll: true});
      again.scrollIntoView({block: 'nearest'});
    }
  }

  function fail(error) {
    print(String(error && error.message ? error.message : error), true);
    ended(-1);
  }

  const glyphsLoaded = fetch(new URL('glyphs.bin', scriptUrl))
    .then((response) => {
      if (!response.ok) throw new Error('glyphs.bin: ' + response.status);
      return response.arrayBuffer();
    })
    .then((buffer) => {
      const view = new DataView(buffer);
      codePoints = new Uint32Array(256);
      glyphRows = new Uint16Array(256 * CELL_H);
      for (let b = 0; b < 256; b++) {
        codePoints[b] = view.getUint32(b * GLYPH_ENTRY, true);
        for (let y = 0; y < CELL_H; y++) {
          glyphRows[b * CELL_H + y] = view.getUint16(b * GLYPH_ENTRY + 4 + 2 * y, true);
        }
      }
      for (let r = 0; r < ROWS; r++) rowBoxes[r].textContent = rowText(r);
      draw(ALL_ROWS);
    });

  // The program's WebAssembly, fetched and compiled once, at once, for every run of it; and its
  // script, which defines VellumixProgram, the function that makes a fresh instance of it
  // (Emscripten's MODULARIZE, set where the pages are built: web/CMakeLists.txt).
  const compiled = fetch(new URL(program + '.wasm', document.baseURI)).then((response) => {
    if (!response.ok) throw new Error(program + '.wasm: ' + response.status);
    // Compiled as it arrives where the server says what it is (application/wasm), else once it
    // has arrived.
    const copy = response.clone();
    return WebAssembly.compileStreaming(response)
      .catch(() => copy.arrayBuffer().then((bytes) => WebAssembly.compile(bytes)));
  });
  const programLoaded = new Promise((resolve, reject) => {
    const tag = element('script', {src: new URL(program + '.js', document.baseURI).href});
    tag.onload = () => resolve(globalThis.VellumixProgram);
    tag.onerror = () => reject(new Error(program + '.js did not load'));
    document.head.appendChild(tag);
  });

  // The program's key decoder, usable as soon as its runtime is up, before main runs. It is
  // called while the program sleeps in its wait, so not through ccall, which would take the
  // program's sleep for its own: straight, with its strings in a buffer of its own.
  function decoder(instance) {
    const names = instance._malloc(2 * NAME_BYTES);
    return (code, key, modifiers) => {
      instance.stringToUTF8(code, names, NAME_BYTES);
      instance.stringToUTF8(key, names + NAME_BYTES, NAME_BYTES);
      return instance._vellumix_decode_browser_key(names, names + NAME_BYTES, modifiers);
    };
  }

  // Starts a fresh instance of the program and runs its main.
  function run() {
    say('Loading…');
    const settings = {
      print: (text) => print(text, false),
      printErr: (text) => print(text, true),
      instantiateWasm(imports, receive) {
        compiled.then((module) => WebAssembly.instantiate(module, imports))
          .then((instance) => receive(instance), fail);
        return {};
      },
      onAbort: (what) => fail('The program stopped: ' + what),
    };
    return programLoaded
      .then((make) => make(settings))
      .then((instance) => {
        decode = decoder(instance);
        loaded = true;
        return glyphsLoaded.then(() => instance);
      })
      .then((instance) => {
        say('Running: keys typed on the screen go to the form; Tab leaves it.');
        return instance.ccall('main', 'number', ['number', 'number'], [0, 0], {async: true});
      })
      .then(ended, fail);
  }

  // "Run again": a fresh instance, the screen as the program leaves it until it paints, the keys
  // the program's again, typed from now on.
  function runAgain() {
    exitStatus = null;
    givenBack = false;
    waiting = false;
    wake = null;
    loaded = false;
    decode = null;
    events.length = 0;
    printed.length = 0;
    // The screen blank, as when the page opened: all the fresh program writes is said.
    cells.fill(0);
    cursor.visible = false;
    for (const box of rowBoxes) box.textContent = '';
    draw(ALL_ROWS);
    placeCursor(false);
    written.clear();
    pendingField = null;
    takeField();
    echoFields = [];
    if (output) output.textContent = '';
    again.hidden = true;
    keyRow.hidden = false;
    focusScreen();
    run();
  }

  fit();
  run();
  window.addEventListener('resize', fit);
  // A change of the device pixel ratio (zoom, a move to another monitor) changes the fit too.
  (function watchRatio() {
    const query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    query.addEventListener('change', () => { fit(); watchRatio(); }, {once: true});
  })();

  // --- The hook ---

  window.vellumix = {
    // The 25 rows as text, each character the Unicode of its code page 437 glyph.
    screen() {
      const rows = [];
      for (let r = 0; r < ROWS; r++) {
        let text = '';
        for (let c = 0; c < COLS; c++) {
          const ch = cells[(r * COLS + c) * 2];
          text += String.fromCodePoint(codePoints ? codePoints[ch] : ch || 32);
        }
        rows.push(text);
      }
      return rows;
    },
    cursor() {
      return {row: cursor.row, col: cursor.col, visible: cursor.visible};
    },
    loaded() {
      return loaded;
    },
    waiting() {
      return waiting;
    },
    exitStatus() {
      return exitStatus;
    },
    bells() {
      return bells;
    },
    // What the program printed (its standard output and error) in this run, one line per element.
    output() {
      return printed.slice();
    },
    // What the live region was given to say, in order, since the page was opened.
    announced() {
      return announced.slice();
    },
    // For measuring: the timeStamp of the last key event taken, and performance.now() when the
    // cells were last drawn.
    timing() {
      return {key: timing.key, drawn: timing.drawn};
    },
  };
})();
