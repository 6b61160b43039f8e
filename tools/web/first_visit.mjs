// A first visit to the page on a slow link: the site served on 127.0.0.1 by
// a host that compresses what it sends (gzip -9 or brotli 11, every file,
// once), opened in headless Chromium with an empty cache and the link
// throttled as DevTools' "Fast 3G" (1.44 Mbit/s down, 562.5 ms round trip).
// Prints, for each encoding, the bytes that came over the wire and when the
// game's first tick came (from the start of navigation), the median of RUNS.
//   node tools/web/first_visit.mjs SITE_DIR [RUNS]     (PUPPETEER: puppeteer-core's folder)
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const puppeteer = createRequire(join(process.env.PUPPETEER, 'package.json'))('puppeteer-core');
const root = resolve(process.argv[2] || '.');
const runs = Number(process.argv[3] || 3);
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};
const packed = new Map();
function pack(file, encoding) {
  const key = encoding + ':' + file;
  if (!packed.has(key)) {
    const raw = readFileSync(file);
    packed.set(key, encoding === 'br'
      ? brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11,
                                            [constants.BROTLI_PARAM_SIZE_HINT]: raw.length } })
      : gzipSync(raw, { level: 9 }));
  }
  return packed.get(key);
}

let encoding = 'gzip';
let sent = 0;
const server = createServer((req, res) => {
  const path = decodeURIComponent((req.url || '/').split('?')[0]);
  const file = resolve(join(root, path.endsWith('/') ? path + 'index.html' : path));
  let ok = false;
  try {
    ok = (file === root || file.startsWith(root + sep)) && statSync(file).isFile();
  } catch {
    ok = false;
  }
  if (!ok) {
    res.writeHead(404).end();
    return;
  }
  const headers = { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
  let body = readFileSync(file);
  // PNG is compressed already: a host leaves it be.
  if (extname(file) !== '.png' && (req.headers['accept-encoding'] || '').includes(encoding)) {
    body = pack(file, encoding);
    headers['Content-Encoding'] = encoding;
    headers.Vary = 'Accept-Encoding';
  }
  headers['Content-Length'] = body.length;
  sent += body.length;
  const t0 = Date.now();
  res.on('finish', () => { if (process.env.FIRST_VISIT_DEBUG) console.log('served', path, body.length, Date.now() - t0, 'ms'); });
  res.writeHead(200, headers).end(body);
});
// Compressed before the visits, as a host keeps them: brotli at 11 takes
// seconds, which no visit should wait for.
for (const name of readdirSync(root)) {
  const file = join(root, name);
  if (statSync(file).isFile() && extname(file) !== '.png') for (const e of ['gzip', 'br']) pack(file, e);
}
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/`;

async function visit() {
  const profile = mkdtempSync(join(tmpdir(), 'first-visit-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--no-proxy-server'],
  });
  try {
    const page = await browser.newPage();
    // The service worker's own fetches are not throttled: it must not
    // serve the page what it fetched beside it at full speed.
    await page.setBypassServiceWorker(true);
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    let bytes = 0;
    const urls = new Map();
    cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, e.request.url));
    cdp.on('Network.loadingFinished', (e) => {
      bytes += e.encodedDataLength;
      if (process.env.FIRST_VISIT_DEBUG) console.log(urls.get(e.requestId), e.encodedDataLength);
    });
    await page.emulateNetworkConditions(puppeteer.PredefinedNetworkConditions['Fast 3G']);
    await page.evaluateOnNewDocument(() => {
      const look = setInterval(() => {
        if (window.Module && window.Module.ticks > 0) {
          window.firstTick = performance.now();
          clearInterval(look);
        }
      }, 2);
    });
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.firstTick !== undefined, { timeout: 120000, polling: 50 });
    const firstTick = await page.evaluate(() => window.firstTick);
    return { bytes, firstTick };
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const e of ['gzip', 'br']) {
  encoding = e;
  const seen = [];
  for (let i = 0; i < runs; ++i) seen.push(await visit());
  console.log(`${e}: ${median(seen.map((s) => s.bytes)).toLocaleString('en')} bytes over the wire, first tick at ` +
              `${(median(seen.map((s) => s.firstTick)) / 1000).toFixed(2)} s on Fast 3G ` +
              `(runs: ${seen.map((s) => (s.firstTick / 1000).toFixed(2)).join(', ')} s)`);
}
server.close();
