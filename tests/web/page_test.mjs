// The browser page in headless Chromium, as a player meets it: the title,
// Enter and a few seconds of play in Round 1, F10 and the exit text; then a
// replay dropped on the page that enters a name in the top ten, and the top
// ten still there after a reload (IndexedDB).
//   node page_test.mjs URL WORK_DIR TITLE_PNG ROOM_PNG REPLAY_TXT
// PUPPETEER is the folder puppeteer-core is installed in.
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import { join } from 'node:path';

const [url, work, titlePng, roomPng, replayFile] = process.argv.slice(2);
const puppeteer = createRequire(join(process.env.PUPPETEER, 'package.json'))('puppeteer-core');

function fail(what) {
  console.log('FAILED: ' + what);
  process.exit(1);
}

// Our screenshots: 8-bit RGB or RGBA, not interlaced.
function decodePng(file) {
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
async function screenOf(page) {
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

function sameShare(a, b) {
  let same = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) ++same;
  }
  return same / (a.length / 3);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function tap(page, key, ms = 80) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

async function started(page) {
  await page.waitForFunction(() => typeof FS !== 'undefined' && document.getElementById('status').textContent === '',
                             { timeout: 60000 });
}

async function eventLog(page) {
  return page.evaluate(() => {
    try {
      return FS.readFile('/tmp/run.log', { encoding: 'utf8' });
    } catch (e) {
      return '';
    }
  });
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  userDataDir: join(work, 'profile'),
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-proxy-server'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  const errors = [];
  page.on('pageerror', (e) => { if (!/ExitStatus/.test(e.message)) errors.push(e.message); });

  // The title (its colours cycle: some 5% of it changes as it stands).
  await page.goto(url);
  await started(page);
  // The splash lasts 240 ticks, 3.4 s, or longer on a busy machine.
  const nativeTitle = decodePng(titlePng);
  let title;
  let titleShare = 0;
  for (let waited = 0; waited < 60000 && titleShare < 0.9; waited += 500) {
    await sleep(500);
    title = await screenOf(page);
    titleShare = sameShare(title, nativeTitle);
  }
  await page.screenshot({ path: join(work, 'title.png') });
  console.log(`title: ${(titleShare * 100).toFixed(1)}% of the screen as the native game shows it`);
  if (titleShare < 0.9) fail('the page does not show the title menu');
  if (!(await page.evaluate(() => document.activeElement === document.getElementById('canvas')))) {
    fail('the game does not have the keyboard');
  }

  // Enter, and a few seconds of Round 1 with the keys.
  await tap(page, 'Enter');
  await page.waitForFunction(() => {
    try {
      return FS.readFile('/tmp/run.log', { encoding: 'utf8' }).includes('"start_room"');
    } catch (e) {
      return false;
    }
  }, { timeout: 20000 });
  const scrolled = await page.evaluate(() => window.scrollY);
  await tap(page, 'ArrowRight', 600);
  await tap(page, 'Space');
  await tap(page, 'ArrowLeft', 600);
  await tap(page, 'Space');
  await sleep(500);
  await page.screenshot({ path: join(work, 'room.png') });
  const room = await screenOf(page);
  const roomShare = sameShare(room, decodePng(roomPng));
  console.log(`room: ${(roomShare * 100).toFixed(1)}% of the screen as the native Round 1,` +
              ` ${(sameShare(room, title) * 100).toFixed(1)}% as the title`);
  if (roomShare < 0.6 || sameShare(room, title) > 0.5) fail('the page does not show Round 1 after Enter');
  if (await page.evaluate(() => window.scrollY) !== scrolled) fail('the keys scrolled the page');

  // F10: the exit text and a new game.
  await tap(page, 'F10');
  await page.waitForFunction(() => !document.getElementById('over').hidden, { timeout: 10000 });
  const exitText = await page.$eval('#exit', (e) => e.textContent);
  if (!exitText.includes('Thanks for playing')) fail('no exit text after F10: ' + exitText);
  if (/\x1b/.test(exitText)) fail('colour codes in the exit text');
  console.log('F10: the exit text is on the page');

  // A replay dropped on the page: a game whose score enters the top ten.
  const replay = readFileSync(replayFile, 'utf8');
  await page.evaluate((text) => {
    sessionStorage.setItem('bramblejack-dropped-replay', text);
    location.href = location.pathname;
  }, replay);
  await page.waitForNavigation();
  await started(page);
  await page.waitForFunction(() => !document.getElementById('over').hidden, { timeout: 120000 });
  const replayed = await eventLog(page);
  if (!replayed.includes('"event":"high_score","place":1,"name":"moss"')) {
    fail('the dropped replay did not enter "moss" in the top ten:\n' + replayed);
  }
  writeFileSync(join(work, 'replay.log'), replayed);

  // A reload: the top ten is still there.
  await sleep(1000);  // the storage is written back as the game saves
  await page.goto(url);
  await started(page);
  const scores = await page.evaluate(() => Array.from(FS.readFile('/save/high.scr')));
  if (!Buffer.from(scores).toString('latin1').startsWith('moss\0')) {
    fail('the top ten did not outlive the reload');
  }
  console.log('reload: "moss" is still first in the top ten');
  if (errors.length > 0) fail('errors on the page: ' + errors.join('; '));
} finally {
  await browser.close();
}
console.log('the page plays');
