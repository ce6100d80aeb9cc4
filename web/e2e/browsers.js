// The browsers of the tests and the measurements, driven by puppeteer-core: Chromium over the
// DevTools protocol and Firefox over WebDriver BiDi, each the one VELLUMIX_CHROMIUM or
// VELLUMIX_FIREFOX names, or the first of the usual names on PATH; started headless with a fresh
// profile and with nothing of its own going on the network (no background requests, updates,
// sync, telemetry or QUIC), every address but this machine's own sent to a closed local port, so
// that every request it makes is the page's and none leaves the machine. Chromium's sandbox stays
// on, except as root, where Chromium refuses to start with it.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

// A port of this machine's where nothing listens: the discard service's, which no test machine
// runs. Each browser reaches 127.0.0.1 itself, never through a proxy.
const NOWHERE = '127.0.0.1:9';

const ENGINES = {
  chromium: {
    variable: 'VELLUMIX_CHROMIUM',
    names: ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable'],
    options(executablePath) {
      const root = typeof process.getuid === 'function' && process.getuid() === 0;
      const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                    '--disable-background-networking', '--disable-component-update',
                    '--disable-sync', '--proxy-server=' + NOWHERE];
      if (root) args.push('--no-sandbox');
      return {browser: 'chrome', protocol: 'cdp', executablePath, headless: true, args};
    },
  },
  firefox: {
    variable: 'VELLUMIX_FIREFOX',
    names: ['firefox-esr', 'firefox'],
    options(executablePath) {
      const [host, port] = NOWHERE.split(':');
      return {
        browser: 'firefox', protocol: 'webDriverBiDi', executablePath, headless: true,
        extraPrefsFirefox: {
          'network.proxy.type': 1,
          'network.proxy.http': host,
          'network.proxy.http_port': Number(port),
          'network.proxy.ssl': host,
          'network.proxy.ssl_port': Number(port),
          'network.proxy.allow_hijacking_localhost': false,
          'network.captive-portal-service.enabled': false,
          'network.connectivity-service.enabled': false,
          'network.dns.disablePrefetch': true,
          'network.prefetch-next': false,
          'network.trr.mode': 5,
          'toolkit.telemetry.enabled': false,
          'browser.ping-centre.telemetry': false,
        },
      };
    },
  },
};

// The browser of `engine` ("chromium" or "firefox"): its path, or null where there is none.
function findBrowser(engine) {
  const e = ENGINES[engine];
  if (process.env[e.variable]) return process.env[e.variable];
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of e.names) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (error) {
        // not here
      }
    }
  }
  return null;
}

// Starts the browser of `engine` found at executablePath, through puppeteer-core.
function launch(puppeteer, engine, executablePath) {
  return puppeteer.launch(ENGINES[engine].options(executablePath));
}

module.exports = {ENGINES, findBrowser, launch};
