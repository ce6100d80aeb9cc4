// Chromium for the browser tests and the measurements: the one VELLUMIX_CHROMIUM names, or the
// first of the usual names on PATH; started headless with a fresh profile by playwright-core, and
// with nothing of its own going on the network (no background requests, updates, sync or QUIC),
// so that every request it makes is the page's. Its sandbox stays on, except as root, where
// Chromium refuses to start with it.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const NAMES = ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable'];

function findChromium() {
  if (process.env.VELLUMIX_CHROMIUM) return process.env.VELLUMIX_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of NAMES) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  return null;
}

function launchOptions(executablePath) {
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  return {
    executablePath,
    headless: true,
    chromiumSandbox: !root,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  };
}

module.exports = {findChromium, launchOptions};
