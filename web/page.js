// The page's side of the browser backend: the device the program's console shows its screen on
// and takes its keys from (console/src/browser_console.cpp imports it through web/device.js), and
// the runner that starts the program.
//
// A page loads this script, then the program's own script (made by Emscripten), and has a canvas
// with the id "screen":
//
//   <canvas id="screen" width="720" height="400"></canvas>
//   <script src="page.js"></script>
//   <script src="vellumix.js"></script>
//
// The device draws the 25 x 80 cells itself, as the PC's display adapter did: a cell is 9 x 16
// pixels, its glyph from glyphs.bin (next to this script; made by web/make_glyphs.cpp) in the
// attribute's foreground on its background, the blink bit blinking the foreground. The canvas
// holds the 720 x 400 pixels once and is shown at the largest whole multiple of them that fits
// the window, counted in the screen's own pixels, so that every pixel of a glyph is a square of
// whole pixels. The cursor is the PC's: two scan lines near the bottom of its cell, in the cell's
// foreground, blinking. It is an element over the canvas whose blink the browser's compositor
// runs, so that a waiting program with its cursor shown costs the page's main thread nothing.
//
// Keys are the window's keydown events, queued from the moment this script runs: a key typed
// while the program is still loading, or before it first asks for a key, waits in the queue and
// reaches the program in the order typed. The program's decoder (vellumix_decode_browser_key)
// says which events are keys; those are taken (their default action prevented) and queued; every
// other event is left to the browser. Until the decoder has loaded, keys with Ctrl, Alt or Meta
// are left to the browser and every other key is taken on trust: the program's device drops what
// its decoder refuses. After the program ends, every key is the browser's.
//
// window.vellumix is a small hook for tests and host pages (README.md, "In a web browser").
(function () {
  'use strict';

  const ROWS = 25;
  const COLS = 80;
  const CELL_W = 9;
  const CELL_H = 16;
  const WIDTH = COLS * CELL_W;
  const HEIGHT = ROWS * CELL_H;
  // The PC's sixteen text colours, 0 black to 15 bright white.
  const PALETTE = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  const BLINK_BIT = 0x80;
  // The cursor's scan lines, of the cell's 16: the PC's underline.
  const CURSOR_FIRST_LINE = 13;
  const CURSOR_LAST_LINE = 14;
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
  // Room for a key event's code and key, as UTF-8 with its NUL (browser_console.cpp's too).
  const NAME_BYTES = 64;

  const scriptUrl = document.currentScript ? document.currentScript.src : location.href;
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const image = context.createImageData(WIDTH, HEIGHT);
  const pixels = new Uint32Array(image.data.buffer);
  // The palette as the canvas holds pixels: bytes R, G, B, A in memory.
  const colours = PALETTE.map((rgb) =>
    (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >>> 16)) >>> 0);
  const status = document.getElementById('status');
  const output = document.getElementById('output');

  const cells = new Uint8Array(ROWS * COLS * 2);
  let codePoints = null;  // Uint32Array(256): the glyph of each byte, for screen()
  let glyphRows = null;   // Uint16Array(256 * 16)
  const cursor = {row: 1, col: 1, visible: false};
  let unit = 1;          // CSS pixels per screen pixel
  let blinkOn = true;    // blinking text's phase
  let blinkingCells = false;
  let blinkTimer = 0;
  let bells = 0;
  let audio = null;

  const events = [];     // key events taken and not yet read by the program
  let wake = null;       // resolves the program's wait
  let waiting = false;
  let givenBack = false;
  let exitStatus = null;
  let decode = null;     // the program's decoder, once its runtime is up
  const timing = {key: 0, drawn: 0};
  const printed = [];

  // --- Drawing ---

  function drawCell(index) {
    const ch = cells[index * 2];
    const attr = cells[index * 2 + 1];
    const fore = colours[attr & 0x0f];
    const back = colours[(attr >> 4) & 0x07];
    const hidden = (attr & BLINK_BIT) !== 0 && !blinkOn;
    const row = (index / COLS) | 0;
    const col = index % COLS;
    let at = row * CELL_H * WIDTH + col * CELL_W;
    const glyph = ch * CELL_H;
    for (let y = 0; y < CELL_H; y++, at += WIDTH) {
      const bits = hidden ? 0 : glyphRows[glyph + y];
      for (let x = 0; x < CELL_W; x++) pixels[at + x] = (bits >> (CELL_W - 1 - x)) & 1 ? fore : back;
    }
  }

  // Draws the cells of `rowMask` (bit r for row r + 1) and puts the rows they span on the canvas.
  function draw(rowMask) {
    let first = ROWS;
    let last = -1;
    for (let r = 0; r < ROWS; r++) {
      if (!(rowMask & (1 << r))) continue;
      for (let c = 0; c < COLS; c++) drawCell(r * COLS + c);
      first = Math.min(first, r);
      last = Math.max(last, r);
    }
    if (last >= first) {
      context.putImageData(image, 0, 0, 0, first * CELL_H, WIDTH, (last - first + 1) * CELL_H);
    }
  }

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

  // The cursor: an element over the canvas, placed on its cell's scan lines, in the cell's
  // foreground; its blink an animation of its opacity, which the compositor runs.
  const caret = document.createElement('div');
  caret.id = 'cursor';
  caret.style.cssText = 'position:absolute;display:none;pointer-events:none;will-change:opacity';
  canvas.parentElement.appendChild(caret);
  if (getComputedStyle(canvas.parentElement).position === 'static') {
    canvas.parentElement.style.position = 'relative';
  }
  const caretBlink = caret.animate(
    [{opacity: 1, easing: 'steps(1, end)'}, {opacity: 0, offset: 0.5, easing: 'steps(1, end)'},
     {opacity: 0}],
    {duration: CURSOR_BLINK_MS, iterations: Infinity});

  function placeCursor(restart) {
    if (!cursor.visible || givenBack) {
      caret.style.display = 'none';
      return;
    }
    const attr = cells[((cursor.row - 1) * COLS + (cursor.col - 1)) * 2 + 1];
    const style = caret.style;
    style.display = 'block';
    style.background = '#' + PALETTE[attr & 0x0f].toString(16).padStart(6, '0');
    style.left = (canvas.offsetLeft + (cursor.col - 1) * CELL_W * unit) + 'px';
    style.top = (canvas.offsetTop + ((cursor.row - 1) * CELL_H + CURSOR_FIRST_LINE) * unit) + 'px';
    style.width = (CELL_W * unit) + 'px';
    style.height = ((CURSOR_LAST_LINE - CURSOR_FIRST_LINE + 1) * unit) + 'px';
    // The cursor shows at once where it went.
    if (restart) caretBlink.currentTime = 0;
  }

  function ring() {
    bells++;
    const frame = canvas.parentElement;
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

  // The largest whole number of device pixels per screen pixel that fits the window beside the
  // page's frame and status line, at least 1 (a smaller window scrolls).
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const frame = canvas.parentElement;
    let statusHeight = 0;
    if (status) {
      const style = getComputedStyle(status);
      statusHeight = status.offsetHeight + parseFloat(style.marginTop) +
          parseFloat(style.marginBottom);
    }
    const chromeX = frame.offsetWidth - canvas.offsetWidth;
    const chromeY = frame.offsetTop + frame.offsetHeight - canvas.offsetHeight + statusHeight;
    const room = Math.min((document.documentElement.clientWidth - chromeX) * ratio / WIDTH,
                          (window.innerHeight - chromeY) * ratio / HEIGHT);
    const scale = Math.max(1, Math.floor(room));
    unit = scale / ratio;
    canvas.style.width = (WIDTH * unit) + 'px';
    canvas.style.height = (HEIGHT * unit) + 'px';
    placeCursor(false);
  }

  // --- The device: what web/device.js hands the program's calls to ---

  const device = {
    rows: ROWS,
    cols: COLS,
    show(shown, dirtyRows, row, col, visible, bell) {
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
      }
      draw(dirtyRows);
      placeCursor(moved);
      timing.drawn = performance.now();
      if (bell) ring();
      updateBlinkTimer();
    },
    wait() {
      if (events.length > 0) return Promise.resolve();
      waiting = true;
      return new Promise((resolve) => { wake = resolve; });
    },
    read() {
      return events.shift() || null;
    },
    giveBack() {
      givenBack = true;
      events.length = 0;
      updateBlinkTimer();
      placeCursor(false);
    },
  };
  globalThis.vellumixDevice = device;

  function modifiersOf(e) {
    return (e.shiftKey ? MOD_SHIFT : 0) | (e.ctrlKey ? MOD_CTRL : 0) | (e.altKey ? MOD_ALT : 0) |
        (e.metaKey ? MOD_META : 0) |
        (e.getModifierState && e.getModifierState('AltGraph') ? MOD_ALT_GRAPH : 0);
  }

  // Whether a key typed before the decoder has loaded is the program's: any key but the
  // browser's shortcuts, those with Ctrl, Alt or Meta (AltGr, which some systems report as Ctrl
  // and Alt, types characters). Such a key is left to the browser and never reaches the program,
  // so that no key acts twice, in the browser and in a field.
  function takenWhileLoading(modifiers) {
    if (modifiers & MOD_META) return false;
    return (modifiers & (MOD_CTRL | MOD_ALT)) === 0 || (modifiers & MOD_ALT_GRAPH) !== 0;
  }

  window.addEventListener('keydown', (e) => {
    if (givenBack || e.isComposing) return;
    const code = e.code || '';
    const key = e.key || '';
    const modifiers = modifiersOf(e);
    const taken = decode ? decode(code, key, modifiers) >= 0 : takenWhileLoading(modifiers);
    if (!taken) return;  // the browser's
    e.preventDefault();
    events.push({code: code, key: key, modifiers: modifiers});
    timing.key = e.timeStamp;
    if (wake) {
      const resolve = wake;
      wake = null;
      waiting = false;
      resolve();
    }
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
    exitStatus = value;
    waiting = false;
    givenBack = true;
    updateBlinkTimer();
    placeCursor(false);
    say('The program ended with status ' + value + '. Reload the page to run it again.');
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
    });

  let runtimeReady;
  const runtimeStarted = new Promise((resolve) => { runtimeReady = resolve; });

  function fail(error) {
    print(String(error && error.message ? error.message : error), true);
    ended(-1);
  }

  globalThis.Module = {
    print: (text) => print(text, false),
    printErr: (text) => print(text, true),
    onRuntimeInitialized: () => {
      decode = decoder(globalThis.Module);
      runtimeReady();
    },
    onAbort: (what) => fail('The program stopped: ' + what),
  };

  // The program's key decoder, usable as soon as its runtime is up, before main runs. It is
  // called while the program sleeps in its wait, so not through ccall, which would take the
  // program's sleep for its own: straight, with its strings in a buffer of its own.
  function decoder(Module) {
    const names = Module._malloc(2 * NAME_BYTES);
    return (code, key, modifiers) => {
      Module.stringToUTF8(code, names, NAME_BYTES);
      Module.stringToUTF8(key, names + NAME_BYTES, NAME_BYTES);
      return Module._vellumix_decode_browser_key(names, names + NAME_BYTES, modifiers);
    };
  }

  Promise.all([glyphsLoaded, runtimeStarted]).then(() => {
    const Module = globalThis.Module;
    say('Running: the keyboard is the program\'s.');
    return Module.ccall('main', 'number', ['number', 'number'], [0, 0], {async: true});
  }).then(ended, fail);

  fit();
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
    waiting() {
      return waiting;
    },
    exitStatus() {
      return exitStatus;
    },
    bells() {
      return bells;
    },
    // What the program printed (its standard output and error), one line per element.
    output() {
      return printed.slice();
    },
    // For measuring: the timeStamp of the last key event taken, and performance.now() when the
    // cells were last drawn.
    timing() {
      return {key: timing.key, drawn: timing.drawn};
    },
  };
})();
