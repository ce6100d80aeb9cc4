// A plain static file server for the site, on 127.0.0.1: each file with its Content-Type and
// Content-Length, and compressed when the browser takes it so: the build puts beside each file its
// brotli and gzip forms (NAME.br and NAME.gz, web/compress.js), and the server sends the first
// of them that the request's Accept-Encoding allows (brotli, then gzip), with Content-Encoding and
// Vary: Accept-Encoding, else the file as it is. No other header: no cross-origin isolation, no
// caching rules, as the simplest web host serves files. The pages need nothing more.
//
//   node web/serve.js SITE_DIR [PORT]     serves SITE_DIR at / (PORT 8000; 0 picks a free one)
//
// The tests and the measurements use it as a module: start({'/': dir, '/test/': dir2}, port,
// options) resolves to {server, port, requests}, where requests lists every request served, with
// its status, the encoding sent, the body's bytes and `wire`, every byte written for it (status
// line, headers and body). options.hold(path), when given, may return a promise: the response
// waits until it settles (a test holds a file back so).
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.bin': 'application/octet-stream',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
};

// The encodings made at build time, in the order they are preferred, with their files' suffixes.
const ENCODINGS = [
  {name: 'br', suffix: '.br'},
  {name: 'gzip', suffix: '.gz'},
];

// The weight Accept-Encoding gives `name`: its own q (1 when it has none), else that of "*",
// else 0.
function weightOf(acceptEncoding, name) {
  let star = 0;
  for (const part of (acceptEncoding || '').split(',')) {
    const [token, ...params] = part.trim().toLowerCase().split(';');
    let q = 1;
    for (const p of params) {
      const [key, value] = p.trim().split('=');
      if (key === 'q') q = Number(value);
    }
    if (!(q >= 0)) q = 0;
    if (token === name) return q;
    if (token === '*') star = q;
  }
  return star;
}

// The file to send for `file` under this Accept-Encoding: {file, encoding}, encoding null for the
// file itself.
function chooseEncoding(file, acceptEncoding) {
  for (const e of ENCODINGS) {
    if (weightOf(acceptEncoding, e.name) > 0 && fs.existsSync(file + e.suffix)) {
      return {file: file + e.suffix, encoding: e.name};
    }
  }
  return {file, encoding: null};
}

function start(mounts, port, options = {}) {
  const requests = [];
  const prefixes = Object.keys(mounts).sort((a, b) => b.length - a.length);
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let file = null;
    for (const prefix of prefixes) {
      if (!url.pathname.startsWith(prefix)) continue;
      let rest = decodeURIComponent(url.pathname.slice(prefix.length));
      if (rest === '' || rest.endsWith('/')) rest += 'index.html';
      const root = path.resolve(mounts[prefix]);
      const candidate = path.resolve(root, rest);
      if (candidate.startsWith(root + path.sep)) file = candidate;
      break;
    }
    const record = {method: req.method, path: url.pathname, status: 404, encoding: null, bytes: 0,
                    wire: 0};
    requests.push(record);
    // Every byte written on the connection for this response: requests on one connection are
    // answered one after the other.
    const written = req.socket.bytesWritten;
    res.on('finish', () => { record.wire = req.socket.bytesWritten - written; });
    if (options.hold) await options.hold(url.pathname);
    const chosen = file ? chooseEncoding(file, req.headers['accept-encoding']) : {file: ''};
    fs.readFile(chosen.file, (error, data) => {
      if (error || (req.method !== 'GET' && req.method !== 'HEAD')) {
        res.writeHead(404, {'Content-Type': 'text/plain; charset=utf-8'});
        res.end('not found\n');
        return;
      }
      const headers = {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                       'Content-Length': data.length};
      if (chosen.encoding) headers['Content-Encoding'] = chosen.encoding;
      // A file that has compressed forms is sent in the form the request asks for.
      if (ENCODINGS.some((e) => fs.existsSync(file + e.suffix))) headers.Vary = 'Accept-Encoding';
      record.status = 200;
      record.encoding = chosen.encoding;
      record.bytes = data.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () =>
      resolve({server, port: server.address().port, requests}));
  });
}

module.exports = {start, weightOf};

if (require.main === module) {
  const site = process.argv[2];
  const port = Number(process.argv[3] || 8000);
  if (!site || !fs.existsSync(path.join(site, 'index.html')) || !Number.isInteger(port)) {
    console.error('usage: node web/serve.js SITE_DIR [PORT]  (SITE_DIR holds index.html)');
    process.exit(2);
  }
  start({'/': site}, port).then(({port: bound}) => {
    console.log('Serving ' + path.resolve(site) + ' on 127.0.0.1 (Ctrl-C ends it), compressed:');
    console.log('  the demo:              http://127.0.0.1:' + bound + '/');
    console.log('  the customer example:  http://127.0.0.1:' + bound + '/customer.html');
  }, (error) => {
    console.error('serve.js: ' + error.message);
    process.exit(1);
  });
}
