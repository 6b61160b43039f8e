// Minifies one of the page's scripts with terser (Debian's node-terser):
// the same source gives the same bytes.
//   node minify.mjs SOURCE OUT
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';

const require = createRequire(import.meta.url);
const where = [...(process.env.NODE_PATH || '').split(':').filter(Boolean), '/usr/share/nodejs'];
const { minify } = require(require.resolve('terser', { paths: where }));
const [source, out] = process.argv.slice(2);
const result = await minify(readFileSync(source, 'utf8'), { compress: true, mangle: true });
writeFileSync(out, result.code + '\n');
