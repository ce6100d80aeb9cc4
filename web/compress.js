// Writes beside each file given its two compressed forms, made once at build time at the
// strongest settings, so that a server sends them without compressing anything itself:
// NAME.br (brotli, quality 11) and NAME.gz (gzip, level 9). web/serve.js chooses between them by
// the request's Accept-Encoding, as a static host configured for precompressed files does.
//
//   node web/compress.js FILE...
'use strict';

const fs = require('node:fs');
const zlib = require('node:zlib');

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('usage: node web/compress.js FILE...');
  process.exit(2);
}
for (const file of files) {
  const data = fs.readFileSync(file);
  fs.writeFileSync(file + '.br', zlib.brotliCompressSync(data, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
    },
  }));
  // gzip's header holds no time or name here, so the same file always compresses the same.
  fs.writeFileSync(file + '.gz', zlib.gzipSync(data, {level: zlib.constants.Z_BEST_COMPRESSION}));
}
