// What the browser tests share: Chromium or Firefox driven by puppeteer-core
// (from the folder PUPPETEER names), our screenshots decoded, the canvas read
// back as the game's 320x200 screen, and waits for what the game does.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import { join } from 'node:path';

const puppeteer = createRequire(join(process.env.PUPPETEER, 'package.json'))('puppeteer-core');

export function fail(what) {
  console.log('FAILED: ' + what);
  process.exit(1);
}

// Chromium by default; 'firefox' is Debian's Firefox ESR, which puppeteer
// drives over WebDriver BiDi.
export async function launch(work, engine = 'chromium') {
  if (engine === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      userDataDir: join(work, 'firefox-profile'),
      extraPrefsFirefox: { 'network.proxy.type': 0, 'app.update.enabled': false },
    });
  }
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: join(work, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-proxy-server'],
  });
}

// Every Content-Security-Policy violation on the page goes into errors: the
// policy its server sends must fit the page. So does a file preloaded that
// the game then does not take (asked for again: twice the bytes on a slow
// link).
export async function watchPolicy(page, errors) {
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error(`Content Security Policy: ${e.violatedDirective} refused ${e.blockedURI || 'inline'}`);
    });
  });
  page.on('console', (m) => {
    const text = m.text();
    if (/Content Security Policy/i.test(text) || (/preload/i.test(text) && /not used/i.test(text))) errors.push(text);
  });
}

// Our screenshots: 8-bit RGB or RGBA, not interlaced.
export function decodePng(file) {
  const b = readFileSync(file);
  let at = 8;
  let w = 0;
  let h = 0;
  let channels = 0;
  const idat = [];
  while (at < b.length) {
    const len = b.readUInt32BE(at);
    const type = b.toString('latin1', at + 4, at + 8);
    const data = b.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      w = data.readUInt32BE(0);
      h = data.readUInt32BE(4);
      channels = data[9] === 6 ? 4 : 3;
      if (data[8] !== 8 || (data[9] !== 2 && data[9] !== 6) || data[12] !== 0) fail(file + ': not a plain PNG');
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = w * channels;
  const out = Buffer.alloc(w * h * 3);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < h; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0;
      const up = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (a + up) >> 1;
      else if (filter === 4) {
        const p = a + up - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
      }
      row[i] = (row[i] + add) & 255;
    }
    for (let x = 0; x < w; ++x) for (let k = 0; k < 3; ++k) out[(y * w + x) * 3 + k] = row[x * channels + k];
    prev = row;
  }
  return out;
}

// The 320x200 screen as the canvas shows it: the centre of each screen
// pixel, at the whole-number scale the game drew it at.
export async function screenOf(page) {
  return Buffer.from(await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const k = Math.max(1, Math.min(Math.floor(c.width / 320), Math.floor(c.height / 240)));
    const x0 = Math.floor((c.width - 320 * k) / 2);
    const y0 = Math.floor((c.height - 240 * k) / 2);
    const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const out = [];
    for (let y = 0; y < 200; ++y) {
      const row = y0 + Math.floor((12 * k * y + 4) / 10);
      for (let x = 0; x < 320; ++x) {
        const i = (row * c.width + x0 + x * k + Math.floor(k / 2)) * 4;
        out.push(px[i], px[i + 1], px[i + 2]);
      }
    }
    return out;
  }));
}

export function sameShare(a, b) {
  let same = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) ++same;
  }
  return same / (a.length / 3);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function tap(page, key, ms = 80) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

export async function started(page) {
  await page.waitForFunction(() => typeof FS !== 'undefined' && document.getElementById('status').textContent === '',
                             { timeout: 60000 });
}

// A file the game wrote, or '' when there is none.
export async function gameFile(page, file) {
  return page.evaluate((f) => {
    try {
      return FS.readFile(f, { encoding: 'utf8' });
    } catch (e) {
      return '';
    }
  }, file);
}
export const eventLog = (page) => gameFile(page, '/tmp/run.log');

// Waits until the screen is the native one at every pixel of `where`
// (indices into a 320x200 screen), and says whether it came.
export async function waitForPixels(page, native, where, ms) {
  for (let waited = 0; waited < ms; waited += 100) {
    const screen = await screenOf(page);
    if (where.every((p) => screen[3 * p] === native[3 * p] && screen[3 * p + 1] === native[3 * p + 1] &&
                     screen[3 * p + 2] === native[3 * p + 2])) {
      return true;
    }
    await sleep(100);
  }
  return false;
}

// Waits until at least `share` of the screen is the native one.
export async function waitForScreen(page, native, share, ms) {
  let best = 0;
  for (let waited = 0; waited < ms && best < share; waited += 200) {
    await sleep(200);
    best = Math.max(best, sameShare(await screenOf(page), native));
  }
  return best;
}

export async function waitForEvent(page, event, ms) {
  await page.waitForFunction((e) => {
    try {
      return FS.readFile('/tmp/run.log', { encoding: 'utf8' }).includes(`"event":"${e}"`);
    } catch (err) {
      return false;
    }
  }, { timeout: ms }, event);
}

export async function waitForExit(page, ms, what) {
  try {
    await page.waitForFunction(() => !document.getElementById('over').hidden, { timeout: ms });
  } catch (e) {
    fail(`${what} did not end within ${ms / 1000} s (${e.message}); the page says: ` +
         await page.$eval('#status', (s) => s.textContent));
  }
}

// Holds the game just before `tick` with the page's own hold (the one a
// hidden tab gets, which no record sees), does `act`, and lets go: what
// `act` touches reaches the game in exactly that tick, however busy the
// machine.
export async function atTick(page, tick, act) {
  const now = await page.evaluate((t) => {
    if (!window.holdHooked) {
      const tickHook = window.Module.onTick;
      window.Module.onTick = (n) => {
        tickHook(n);
        if (n === window.holdAt - 1) window.Module.held = true;
      };
      window.holdHooked = true;
    }
    window.holdAt = t;
    return window.Module.ticks;
  }, tick);
  if (now >= tick - 1) fail(`the game was at tick ${now} before the test could hold it for tick ${tick}`);
  await page.waitForFunction(() => typeof window.Module.release === 'function', { polling: 5, timeout: 60000 });
  await act();
  await page.evaluate(() => {
    window.Module.held = false;
    const go = window.Module.release;
    window.Module.release = null;
    go();
  });
}
