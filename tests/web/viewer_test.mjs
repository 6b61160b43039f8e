// The replay viewer in headless Chromium, on a long record: speed=4 plays
// four times the ticks a second of speed=1 (each rate counted against the
// page's own clock); at=3000 runs there and holds, on the native game's
// frame of that tick, with the rounds so far marked; a seek back and then
// forward lands on the same frame as playing straight there; pause holds
// the tick count, play lets it go on; and no key pressed nor controller
// moved while watching reaches the game's record.
//   node viewer_test.mjs URL WORK_DIR RECORD NATIVE_LOG NATIVE_SHOT_3000
// RECORD is the record's name in the site; PUPPETEER is the folder
// puppeteer-core is installed in.
import { readFileSync } from 'node:fs';
import { decodePng, fail, gameFile, launch, sameShare, screenOf, sleep, started } from './common.mjs';

const [url, work, record, nativeLog, nativeShot] = process.argv.slice(2);
const recordText = readFileSync(`${work}/site/${record}`, 'utf8');
const eventLines = (text) => text.split('\n').filter((l) => /^\d+ /.test(l));
const nativeRounds = readFileSync(nativeLog, 'utf8').split('\n').filter((l) => l.includes('"start_room"'))
  .map((l) => JSON.parse(l).tick);

const browser = await launch(work);
const errors = [];
const page = await browser.newPage();
await page.setViewport({ width: 1000, height: 800 });
page.on('pageerror', (e) => { if (!/ExitStatus/.test(e.message)) errors.push(e.message); });

const watch = (query) => page.goto(new URL(`index.html?replay=${record}&${query}`, url).href);
const state = () => page.evaluate(() => window.viewer.state());
// Held: the game waits on the page at the tick it shows.
const heldAt = (tick, ms) => page.waitForFunction((t) => window.viewer.state().ticks === t &&
                                                   typeof window.Module.release === 'function',
                                                 { timeout: ms, polling: 20 }, tick);

// The best rate of ticks a second over a few windows of the page's own clock:
// a busy machine can only slow a window, never speed one past its pace.
async function rate() {
  let best = 0;
  for (let i = 0; i < 4; ++i) {
    const r = await page.evaluate(() => new Promise((resolve) => {
      const t0 = performance.now();
      const n0 = window.Module.ticks;
      setTimeout(() => resolve(((window.Module.ticks - n0) * 1000) / (performance.now() - t0)), 1500);
    }));
    best = Math.max(best, r);
  }
  return best;
}

// The record the page made while watching: the replay's own lines so far
// (a prefix of them: the game plays on as it is read), and nothing of the
// keys or the controller the test worked.
async function recordUndisturbed(what) {
  const made = eventLines(await gameFile(page, '/tmp/game.txt'));
  const want = eventLines(recordText);
  if (made.length < 3) fail(`${what}: the game's record holds ${made.length} lines`);
  const i = made.findIndex((l, k) => l !== want[k]);
  if (i >= 0) fail(`${what}: the game's record is not the replay's: line ${i}: "${made[i]}" for "${want[i]}"`);
}

try {
  // --- speed=1 and speed=4 ---
  await watch('speed=1');
  await started(page);
  await page.waitForFunction(() => window.Module.ticks > 100, { timeout: 60000 });
  if (await page.$eval('#viewer', (e) => e.hidden)) fail('no viewer shows while a replay plays');
  const one = await rate();
  await watch('speed=4');
  await started(page);
  await page.waitForFunction(() => window.Module.ticks > 100, { timeout: 60000 });
  if (await page.$eval('#viewer-speed', (e) => e.value) !== '4') fail('the speed shown is not 4');
  const four = await rate();
  const ratio = four / one;
  console.log(`speed=1: ${one.toFixed(1)} ticks a second; speed=4: ${four.toFixed(1)}; ratio ${ratio.toFixed(2)}`);
  if (ratio < 3 || ratio > 5) fail(`speed=4 plays ${ratio.toFixed(2)} times the ticks a second of speed=1`);

  // --- at=3000: there fast, held, on the native frame, rounds marked ---
  const t0 = Date.now();
  await watch('at=3000');
  await started(page);
  await heldAt(3000, 120000).catch(async () => fail('at=3000 did not hold at 3000: ' + JSON.stringify(await state())));
  console.log(`at=3000: held at tick 3000 ${((Date.now() - t0) / 1000).toFixed(1)} s after asking for the page`);
  const atScreen = await screenOf(page);
  await sleep(1000);
  const held = await state();
  if (held.ticks !== 3000 || !held.paused) fail('at=3000 did not stay at 3000: ' + JSON.stringify(held));
  if (!atScreen.equals(await screenOf(page))) fail('the held picture changed');
  const native = sameShare(atScreen, decodePng(nativeShot));
  if (native < 0.99) fail(`at=3000 shows another frame than the native game's at 3000 (${native} the same)`);
  const marked = held.marks.map((m) => m[0]).sort((a, b) => a - b).join(',');
  const rounds = nativeRounds.filter((t) => t <= 3000).join(',');
  if (marked !== rounds) fail(`the bar marks rounds at ${marked}; natively they start at ${rounds}`);
  const marks = await page.$$eval('#viewer-marks .mark', (m) => m.length);
  if (marks !== nativeRounds.filter((t) => t <= 3000).length) fail(`the bar shows ${marks} marks for ${rounds}`);
  console.log(`held at 3000 for 1 s, ${(100 * native).toFixed(2)}% the native frame, rounds marked at ${marked}`);

  // --- back 10 s, then forward 10 s: the same frame ---
  await page.focus('#canvas');
  await Promise.all([page.waitForNavigation({ timeout: 30000 }), page.keyboard.press('ArrowLeft')]);
  if (new URL(page.url()).searchParams.get('at') !== '2300') fail('back 10 s asked for ' + page.url());
  await started(page);
  await heldAt(2300, 120000).catch(async () => fail('back 10 s did not hold at 2300: ' + JSON.stringify(await state())));
  // The rounds seen before going back stay marked.
  if ((await state()).marks.length !== marks) fail('going back lost the rounds marked');
  await page.focus('#canvas');
  await page.keyboard.press('ArrowRight');
  await heldAt(3000, 60000).catch(async () => fail('forward 10 s did not hold at 3000: ' + JSON.stringify(await state())));
  const again = await screenOf(page);
  if (!again.equals(atScreen)) fail(`back and forward to 3000 shows another frame (${sameShare(again, atScreen)})`);
  await recordUndisturbed('after the seek keys');
  console.log('back to 2300 and forward to 3000: the same frame, pixel for pixel');

  // --- straight there, every frame drawn: the same frame again ---
  await watch('speed=8');
  await started(page);
  await page.evaluate(() => {
    const tick = window.Module.onTick;
    window.Module.onTick = (n) => {
      tick(n);
      if (n === 3000) window.Module.held = true;
    };
  });
  await heldAt(3000, 120000).catch(async () => fail('played straight, the game did not stop at 3000'));
  const straight = await screenOf(page);
  if (!straight.equals(atScreen)) fail(`played straight to 3000 the frame differs (${sameShare(straight, atScreen)})`);
  console.log('played straight to 3000 at speed 8: the same frame as the seeks');

  // --- pause holds the count, play lets it go; a controller plugged in is not heard ---
  await page.evaluateOnNewDocument(() => {
    const pad = {
      id: 'Bramblejack test pad', index: 0, connected: true, mapping: 'standard', timestamp: performance.now(),
      axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    };
    // Stick and A moving all the time.
    setInterval(() => {
      const a = !pad.buttons[0].pressed;
      pad.axes[0] = a ? -1 : 1;
      pad.buttons[0] = { pressed: a, touched: a, value: a ? 1 : 0 };
      pad.timestamp = performance.now();
    }, 50);
    Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => [pad] });
  });
  await watch('speed=1');
  await started(page);
  await page.waitForFunction(() => window.Module.ticks > 400, { timeout: 60000 });
  await page.focus('#canvas');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => typeof window.Module.release === 'function', { timeout: 10000 })
    .catch(() => fail('Space did not pause'));
  const paused = (await state()).ticks;
  await sleep(1500);
  const still = (await state()).ticks;
  if (still !== paused || !(await state()).paused) fail(`paused at ${paused}, the count went on to ${still}`);
  await page.click('#viewer-play');
  await page.waitForFunction((t) => window.Module.ticks > t + 35, { timeout: 10000 }, paused)
    .catch(() => fail('play did not go on after the pause'));
  await recordUndisturbed('after Space, a click and a controller moving');
  console.log(`paused at ${paused} for 1.5 s, still ${still}; played on`);

  if (errors.length > 0) fail('errors on the page: ' + errors.join('; '));
} finally {
  await browser.close();
}
console.log('the viewer plays');
