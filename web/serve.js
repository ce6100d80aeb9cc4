// A plain static file server for the site, on 127.0.0.1: each file with its Content-Type and
// Content-Length and no other header (no cross-origin isolation, no caching rules, no
// compression), as the simplest web host serves files. The pages need nothing more.
//
//   node web/serve.js SITE_DIR [PORT]     serves SITE_DIR at / (PORT 8000; 0 picks a free one)
//
// The tests and the measurements use it as a module: start({'/': dir, '/test/': dir2}, port)
// resolves to {server, port, requests}, where requests lists every request served, with the
// status and the bytes sent.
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
};

function start(mounts, port) {
  const requests = [];
  const prefixes = Object.keys(mounts).sort((a, b) => b.length - a.length);
  const server = http.createServer((req, res) => {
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
    const record = {method: req.method, path: url.pathname, status: 404, bytes: 0};
    requests.push(record);
    fs.readFile(file || '', (error, data) => {
      if (error || (req.method !== 'GET' && req.method !== 'HEAD')) {
        res.writeHead(404, {'Content-Type': 'text/plain; charset=utf-8'});
        res.end('not found\n');
        return;
      }
      const type = TYPES[path.extname(file)] || 'application/octet-stream';
      record.status = 200;
      record.bytes = data.length;
      res.writeHead(200, {'Content-Type': type, 'Content-Length': data.length});
      res.end(req.method === 'HEAD' ? undefined : data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () =>
      resolve({server, port: server.address().port, requests}));
  });
}

module.exports = {start};

if (require.main === module) {
  const site = process.argv[2];
  const port = Number(process.argv[3] || 8000);
  if (!site || !fs.existsSync(path.join(site, 'index.html')) || !Number.isInteger(port)) {
    console.error('usage: node web/serve.js SITE_DIR [PORT]  (SITE_DIR holds index.html)');
    process.exit(2);
  }
  start({'/': site}, port).then(({port: bound}) => {
    console.log('Serving ' + path.resolve(site) + ' on 127.0.0.1 (Ctrl-C ends it):');
    console.log('  the demo:              http://127.0.0.1:' + bound + '/');
    console.log('  the customer example:  http://127.0.0.1:' + bound + '/customer.html');
  }, (error) => {
    console.error('serve.js: ' + error.message);
    process.exit(1);
  });
}
