// Serves the built page on 127.0.0.1 (a page with a separate .wasm must come
// over http, not from a file) as bramblejack-board serves it, standing for a
// good static host in the tests: each file as the smallest of X, X.br and
// X.gz the browser takes (tools/web/compress.sh leaves the copies), files
// asked for under their build (?v=BUILD) kept a year, everything else
// revalidated (ETag, Last-Modified, 304), and the page's own
// Content-Security-Policy. Only files inside the site folder are served.
//   node tools/web/serve.mjs SITE_DIR [PORT]     (PORT 0 or none: any free one)
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFileSync, statSync } from 'node:fs';
import { extname, join, resolve, sep } from 'node:path';

const root = resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 0);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`Not a port: ${process.argv[3]}`);
  process.exit(2);
}

// [type, whether the build leaves compressed copies of it]
const types = {
  '.html': ['text/html; charset=utf-8', true],
  '.js': ['text/javascript', true],
  '.mjs': ['text/javascript', true],
  '.css': ['text/css', true],
  '.json': ['application/json', true],
  '.wasm': ['application/wasm', true],
  '.webmanifest': ['application/manifest+json', true],
  '.svg': ['image/svg+xml', true],
  '.txt': ['text/plain; charset=utf-8', true],
  '.data': ['application/octet-stream', true],
  '.png': ['image/png', false],
  '.ico': ['image/x-icon', false],
  '.gz': ['application/gzip', false],
};

function fileFor(urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (path.includes('\0') || path.split('/').some((part) => part.startsWith('.'))) return null;
  const file = resolve(join(root, path.endsWith('/') ? path + 'index.html' : path));
  // Nothing outside the site, however the path is spelled.
  if (file !== root && !file.startsWith(root + sep)) return null;
  try {
    return statSync(file).isFile() ? file : null;
  } catch {
    return null;
  }
}

// How much the request takes each coding: no header takes the file alone.
function accepted(header) {
  if (header === undefined) return { br: 0, gzip: 0, identity: 1 };
  const q = {};
  for (const item of header.split(',')) {
    const [coding, ...params] = item.split(';').map((s) => s.trim().toLowerCase());
    let value = 1;
    for (const p of params) {
      if (p.startsWith('q=')) value = /^(0(\.\d{0,3})?|1(\.0{0,3})?)$/.test(p.slice(2)) ? Number(p.slice(2)) : 0;
    }
    if (coding) q[coding === 'x-gzip' ? 'gzip' : coding] = value;
  }
  const star = q['*'];
  const pick = (c, otherwise) => (c in q ? q[c] : star !== undefined ? star : otherwise);
  return { br: pick('br', 0), gzip: pick('gzip', 0), identity: pick('identity', 1) };
}

// The build index.html names, and the policy fitted to it: its inline blocks
// by hash, its board setting's origin.
function pageFacts() {
  let page = '';
  try {
    page = readFileSync(join(root, 'index.html'), 'utf8');
  } catch {}
  const meta = (name) => (page.match(new RegExp(`<meta name="${name}" content="([^"]*)"`)) || [])[1] || '';
  const build = /^[0-9a-f]+$/.test(meta('bramblejack-build')) ? meta('bramblejack-build') : '';
  const board = (meta('bramblejack-board').match(/^(https?:\/\/[A-Za-z0-9.\-:[\]]+)(?:[/?#]|$)/) || [])[1] || '';
  const hashes = (tag) => [...page.matchAll(new RegExp(`<${tag}(\\s[^>]*)?>([\\s\\S]*?)</${tag}>`, 'g'))]
    .filter((m) => tag !== 'script' || !/\ssrc=/.test(m[1] || ''))
    .map((m) => ` 'sha256-${createHash('sha256').update(m[2]).digest('base64')}'`).join('');
  const policy = `default-src 'none'; script-src 'self' 'wasm-unsafe-eval'${hashes('script')}; ` +
    `style-src 'self'${hashes('style')}; img-src 'self'; connect-src 'self'${board ? ' ' + board : ''}; ` +
    "manifest-src 'self'; worker-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
  return { build, policy };
}

const server = createServer((req, res) => {
  const always = { 'X-Content-Type-Options': 'nosniff', 'Referrer-Policy': 'no-referrer' };
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { ...always, Allow: 'GET, HEAD' }).end();
    return;
  }
  const url = new URL(req.url || '/', 'http://host');
  const file = fileFor(url.pathname);
  if (file === null) {
    res.writeHead(404, { ...always, 'Content-Type': 'text/plain' }).end('Not found\n');
    return;
  }
  const [type, compressible] = types[extname(file).toLowerCase()] || ['application/octet-stream', false];
  const facts = pageFacts();
  const headers = { ...always, 'Content-Security-Policy': facts.policy, 'X-Frame-Options': 'DENY' };
  if (compressible) headers.Vary = 'Accept-Encoding';

  // The smallest the client takes, of the copies no older than the file.
  const takes = accepted(req.headers['accept-encoding']);
  const original = statSync(file);
  let chosen = { path: file, stat: original, coding: null };
  for (const [suffix, coding] of compressible ? [['.br', 'br'], ['.gz', 'gzip']] : []) {
    if (takes[coding] <= 0) continue;
    let stat;
    try {
      stat = statSync(file + suffix);
    } catch {
      continue;
    }
    if (!stat.isFile() || stat.mtimeMs < original.mtimeMs) continue;
    if ((takes.identity <= 0 && chosen.coding === null) || stat.size < chosen.stat.size) {
      chosen = { path: file + suffix, stat, coding };
    }
  }
  if (chosen.coding === null && takes.identity <= 0) {
    res.writeHead(406, { ...headers, 'Content-Type': 'text/plain' }).end('Not kept in a coding you take\n');
    return;
  }

  const name = file.slice(root.length + 1);
  const ofThisBuild = facts.build !== '' && url.searchParams.get('v') === facts.build &&
    name !== 'index.html' && name !== 'sw.js';
  headers['Cache-Control'] = ofThisBuild ? 'public, max-age=31536000, immutable' : 'no-cache';
  const tag = `"${chosen.stat.size.toString(16)}-${Math.round(chosen.stat.mtimeMs * 1000).toString(16)}` +
    `${chosen.coding === null ? '' : chosen.coding === 'br' ? '-br' : '-gz'}"`;
  headers.ETag = tag;
  headers['Last-Modified'] = original.mtime.toUTCString();
  const match = req.headers['if-none-match'];
  const since = Date.parse(req.headers['if-modified-since'] || '');
  const unchanged = match !== undefined
    ? match.split(',').map((t) => t.trim().replace(/^W\//, '')).some((t) => t === '*' || t === tag)
    : !Number.isNaN(since) && Math.floor(original.mtimeMs / 1000) * 1000 <= since;
  if (unchanged) {
    res.writeHead(304, headers).end();
    return;
  }
  const body = readFileSync(chosen.path);
  headers['Content-Type'] = type;
  headers['Content-Length'] = body.length;
  if (chosen.coding !== null) headers['Content-Encoding'] = chosen.coding;
  res.writeHead(200, headers);
  res.end(req.method === 'HEAD' ? undefined : body);
});

server.on('error', (e) => {
  console.error(`Cannot serve on 127.0.0.1:${port}: ${e.message}`);
  process.exit(1);
});
server.listen(port, '127.0.0.1', () => {
  console.log(`Bramblejack is at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops it)`);
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => server.close(() => process.exit(0)));
