// The browser page in headless Chromium, as a player meets it: the title;
// with a game controller plugged in before the page opened, Setup where its
// fire button calibrates it, a game started and played for a few seconds
// with the keys and the controller, F10 and the exit text. Then, without a
// controller, replays named in the address (?replay=: one that is not
// there, and REPLAY_NAME, served beside the page), a replay dropped on the
// page that enters a name in the top ten, and the top ten still there
// after a reload (IndexedDB).
// Leaves in WORK_DIR what page.sh compares with the native game: the live
// game's record and event log (live.txt, live.log) and the event logs of
// the two replays (url.log, moss-page.log).
//   node page_test.mjs URL WORK_DIR TITLE_PNG ROOM_PNG SETUP_OFF_PNG SETUP_ON_PNG DROPPED_TXT REPLAY_NAME
// The two Setup screens are the native game's before and after the
// calibration. PUPPETEER is the folder puppeteer-core is installed in.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  decodePng, eventLog, fail, gameFile, launch, sameShare, screenOf, sleep, started, tap, waitForEvent, waitForExit,
  waitForPixels, waitForScreen, watchPolicy,
} from './common.mjs';

const [url, work, titlePng, roomPng, setupOffPng, setupOnPng, replayFile, replayName] = process.argv.slice(2);

// A game controller plugged in before the page opened, as the browser's
// Gamepad API shows it (run in the page before its own scripts);
// window.movePad(x, y, a) moves its stick (-1 to 1) and presses A. The
// browser stamps every change, and SDL reads only a stamp it has not seen.
function plugInPad() {
  const pad = {
    id: 'Bramblejack test pad', index: 0, connected: true, mapping: 'standard', timestamp: performance.now(),
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  window.movePad = (x, y, a) => {
    pad.axes[0] = x;
    pad.axes[1] = y;
    pad.buttons[0] = { pressed: a, touched: a, value: a ? 1 : 0 };
    pad.timestamp = Math.max(performance.now(), pad.timestamp + 0.01);
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => [pad] });
}

async function movePad(page, x, y, a, ms) {
  await page.evaluate((px, py, pa) => window.movePad(px, py, pa), x, y, a);
  await sleep(ms);
}

// Presses A until the game has read it (its record holds one more reading
// with A down), then lets go: a press shorter than the browser's next look
// at the controller would go unseen.
async function pressA(page) {
  const presses = async () => (await gameFile(page, '/tmp/game.txt')).split('\n')
    .filter((l) => /^\d+ pad \d+ \d+ 1 0$/.test(l)).length;
  const before = await presses();
  await movePad(page, 0, 0, true, 150);
  for (let waited = 150; waited < 5000 && (await presses()) === before; waited += 50) await sleep(50);
  await movePad(page, 0, 0, false, 0);
}

const browser = await launch(work);
const errors = [];
async function newPage() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  page.on('pageerror', (e) => errors.push(e.message));
  await watchPolicy(page, errors);
  return page;
}

try {
  const page = await newPage();
  await page.evaluateOnNewDocument(plugInPad);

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

  // Setup with the keys: the stick moved, then A calibrates the controller
  // and switches it on. Only the joystick's Off and On differ on the screen.
  const setupOff = decodePng(setupOffPng);
  const setupOn = decodePng(setupOnPng);
  const onOff = [];
  for (let p = 0; p < 320 * 200; ++p) {
    if (setupOff.compare(setupOn, 3 * p, 3 * p + 3, 3 * p, 3 * p + 3) !== 0) onOff.push(p);
  }
  if (onOff.length === 0) fail('the native Setup screens do not show the calibration');
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']) {
    await tap(page, key);
    await sleep(60);
  }
  const setupShare = await waitForScreen(page, setupOff, 0.99, 10000);
  console.log(`Setup: ${(setupShare * 100).toFixed(1)}% of the screen as the native Setup`);
  if (setupShare < 0.99 || !(await waitForPixels(page, setupOff, onOff, 1000))) {
    fail('Down four times and Enter do not open Setup with the controller off');
  }
  await movePad(page, -1, 0, false, 300);
  await movePad(page, 0, 0, false, 150);
  await pressA(page);
  if (!(await waitForPixels(page, setupOn, onOff, 5000))) fail('the fire button did not switch the controller on');
  console.log('Setup: the fire button switched the controller on');
  await page.screenshot({ path: join(work, 'setup.png') });

  // Enter leaves Setup for the title menu, whose top line starts a game.
  await tap(page, 'Enter');
  if (await waitForScreen(page, nativeTitle, 0.9, 10000) < 0.9) fail('Enter did not leave Setup for the title');
  for (const key of ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'Enter']) {
    await tap(page, key);
    await sleep(60);
  }
  await waitForEvent(page, 'start_room', 20000);
  // A few seconds of Round 1: the keys first, which the game leaves to the
  // controller once that is on, so the hero stands as in the native shot...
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
  // ...then the controller: a step right, one back and a shot, well before
  // the first ball could reach the hero where he stood (4 s in), so that
  // the game surely reads all of it.
  await movePad(page, 1, 0, false, 200);
  await movePad(page, -1, 0, false, 200);
  await movePad(page, 0, 0, false, 150);
  await pressA(page);
  await sleep(300);
  // Then play on until the shot hits or a ball gets the hero, so that the
  // log the native game must match holds more than the start of the room.
  await page.waitForFunction(() => FS.readFile('/tmp/run.log', { encoding: 'utf8' }).split('\n').length > 2,
                             { timeout: 8000 }).catch(() => {});

  // F10: the exit text and a new game.
  await tap(page, 'F10');
  await waitForExit(page, 10000, 'the game after F10');
  const exitText = await page.$eval('#exit', (e) => e.textContent);
  if (!exitText.includes('Thanks for playing')) fail('no exit text after F10: ' + exitText);
  if (/\x1b/.test(exitText)) fail('colour codes in the exit text');
  console.log('F10: the exit text is on the page');

  // The page's record of that game holds the controller as the game read
  // it: at rest, all the way left and A pressed (each in Setup and in the
  // room) and all the way right.
  const record = await gameFile(page, '/tmp/game.txt');
  const live = await eventLog(page);
  writeFileSync(join(work, 'live.txt'), record);
  writeFileSync(join(work, 'live.log'), live);
  for (const [reading, times] of [['65 65 0 0', 1], ['1 65 0 0', 2], ['65 65 1 0', 2], ['128 65 0 0', 1]]) {
    const seen = record.split('\n').filter((l) => new RegExp(`^\\d+ pad ${reading}$`).test(l)).length;
    if (seen < times) fail(`the record has "pad ${reading}" ${seen} times, not at least ${times}:\n${record}`);
  }
  if (!/^\d+ down Right$/m.test(record)) fail('the record has no keys:\n' + record);
  console.log(`the live game's record: ${record.split('\n').filter((l) => / pad /.test(l)).length} controller` +
              ` lines, ${record.split('\n').filter((l) => / (down|up) /.test(l)).length} key lines;` +
              ` its event log: ${live.split('\n').filter((l) => l !== '').length} events`);
  await page.close();

  // No controller from here on. A replay named in the address: one that
  // is not there is said so once the game runs (a new game, then)...
  const watcher = await newPage();
  await watcher.goto(new URL('index.html?replay=no-such-replay.txt', url).href);
  try {
    await watcher.waitForFunction(() => typeof FS !== 'undefined' &&
                                  /could not be fetched \(404/.test(document.getElementById('status').textContent),
                                  { timeout: 60000 });
  } catch (e) {
    fail('a missing replay is not said: ' + await watcher.$eval('#status', (s) => s.textContent));
  }
  console.log('?replay=: ' + await watcher.$eval('#status', (s) => s.textContent));
  // ...and one that is there plays.
  await watcher.goto(new URL(`index.html?replay=${encodeURIComponent(replayName)}`, url).href);
  await started(watcher);
  await waitForExit(watcher, 60000, 'the ?replay= game');
  writeFileSync(join(work, 'url.log'), await eventLog(watcher));
  console.log('?replay=: the replay played to its F10');

  // A replay dropped on the page: a game whose score enters the top ten.
  const replay = readFileSync(replayFile, 'utf8');
  await watcher.evaluate((text) => {
    sessionStorage.setItem('bramblejack-dropped-replay', text);
    location.href = location.pathname;
  }, replay);
  await watcher.waitForNavigation();
  await started(watcher);
  await waitForExit(watcher, 120000, 'the dropped replay');
  const replayed = await eventLog(watcher);
  writeFileSync(join(work, 'moss-page.log'), replayed);
  if (!replayed.includes('"event":"high_score","place":1,"name":"moss"')) {
    fail('the dropped replay did not enter "moss" in the top ten:\n' + replayed);
  }

  // A reload: the top ten is still there.
  await sleep(1000);  // the storage is written back as the game saves
  await watcher.goto(url);
  await started(watcher);
  const scores = await watcher.evaluate(() => Array.from(FS.readFile('/save/high.scr')));
  if (!Buffer.from(scores).toString('latin1').startsWith('moss\0')) {
    fail('the top ten did not outlive the reload');
  }
  console.log('reload: "moss" is still first in the top ten');
  if (errors.length > 0) fail('errors on the page: ' + errors.join('; '));
} finally {
  await browser.close();
}
console.log('the page plays');
