// Writes the page's script as the site serves it: the source without its whole-line comments,
// blank lines and indentation, which a browser only downloads. A line's code is left as it is, so
// the script runs as written. The source (web/page.js) keeps no template literal, block comment
// or string continued over a line, where a line that starts with // would be text: the check
// below refuses a source that has one.
//
//   node strip_comments.js SOURCE OUTPUT
'use strict';

const fs = require('fs');

const [source, output] = process.argv.slice(2);
if (!source || !output) {
  console.error('usage: node strip_comments.js SOURCE OUTPUT');
  process.exit(2);
}
const comment = (line) => line.startsWith('//');
const lines = fs.readFileSync(source, 'utf8').split('\n').map((line) => line.trim());
const unsafe = lines.findIndex((line) => !comment(line) && /`|\/\*|\\$/.test(line));
if (unsafe >= 0) {
  console.error(`${source}:${unsafe + 1}: a template literal, a block comment or a continued ` +
                'line: its lines cannot be taken apart one by one');
  process.exit(1);
}
const code = lines.filter((line) => line !== '' && !comment(line));
fs.writeFileSync(output, code.join('\n') + '\n');
