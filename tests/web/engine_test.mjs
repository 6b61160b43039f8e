// The page in one browser engine (chromium, firefox or webkit), as
// engine.sh serves it: native records played through ?replay= (the event
// logs are left for engine.sh to compare with the native game's), the title
// and a room held at the native game's screenshot ticks and compared with
// them, a game played from the keys, the screen wake lock along the way,
// the Fullscreen control where the API is missing, and not one error on the
// page from start to quit (F10 or the menu's Quit).
//   node engine_test.mjs ENGINE URL WORK_DIR TITLE_PNG TITLE_TICK ROOM_PNG ROOM_TICK
// WORK_DIR holds moss.txt and quit.txt (served beside the page); the logs
// go to WORK_DIR/ENGINE-moss.log and ENGINE-quit.log, screenshots beside.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { decodePng, eventLog, fail, sameShare, screenOf, sleep } from './common.mjs';
import { openEngine } from './engines.mjs';

const [engine, url, work, titlePng, titleTick, roomPng, roomTick] = process.argv.slice(2);
const page = await openEngine(engine, work);
const at = (path) => new URL(path, url).href;

async function started() {
  await page.waitFor(() => typeof FS !== 'undefined' && window.Module && window.Module.ticks > 0 &&
                     document.getElementById('status').textContent === '', 120000);
}

async function exited(what, ms) {
  try {
    await page.waitFor(() => !document.getElementById('over').hidden, ms);
  } catch (e) {
    // Slow or stuck: the ticks two seconds apart, and where the game was.
    const where = () => page.evaluate(() => ({
      ticks: window.Module.ticks, held: Boolean(window.Module.held), hidden: document.hidden,
      log: FS.readFile('/tmp/run.log', { encoding: 'utf8' }).trim().split('\n').slice(-2).join(' '),
    })).catch((err) => ({ unanswered: err.message }));
    const before = await where();
    await sleep(2000);
    fail(`${engine}: ${what} did not end within ${ms / 1000} s (${e.message}): ${JSON.stringify(before)}, then ` +
         JSON.stringify(await where()));
  }
}

// No error since the page opened, from the probe in the page (uncaught
// exceptions and rejected promises) and from the driver.
async function noErrors(what) {
  const seen = [...await page.evaluate(() => window.probe.errors), ...page.pageErrors];
  if (seen.length > 0) fail(`${engine}: ${what}: errors on the page: ${seen.join('; ')}`);
}

const awake = () => page.evaluate(() => window.probe.awake);

// Holds the game by the page's own hold (nothing of it enters the record)
// as it reaches `tick`, and returns what lets it go.
async function holdAt(tick) {
  const now = await page.evaluate((t) => {
    const tickHook = window.Module.onTick;
    window.Module.onTick = (n) => {
      tickHook(n);
      if (n === t - 1) window.Module.held = true;
    };
    return window.Module.ticks;
  }, tick);
  if (now >= tick - 1) fail(`${engine}: the game was at tick ${now} before it could be held at ${tick}`);
  await page.waitFor(() => typeof window.Module.release === 'function', 120000);
  return () => page.evaluate(() => {
    window.Module.held = false;
    const go = window.Module.release;
    window.Module.release = null;
    go();
  });
}

async function heldScreen(tick, native, name, least) {
  const release = await holdAt(tick);
  // The canvas shows what the game drew last before the hold.
  await sleep(300);
  await page.screenshot(join(work, `${engine}-${name}.png`));
  const share = sameShare(await screenOf(page), decodePng(native));
  console.log(`${engine}: ${name} at tick ${tick}: ${(share * 100).toFixed(1)}% of the screen as the native game's`);
  if (share < least) fail(`${engine}: the ${name} is not the native game's`);
  return release;
}

try {
  // A replay watched: the title and a room as the native game shows them
  // at the same ticks, the wake lock taken while it plays and let go while
  // the menu holds the game, and the game's F10.
  await page.goto(at('index.html?replay=moss.txt'));
  await started();
  (await heldScreen(Number(titleTick), titlePng, 'title', 0.95))();
  const release = await heldScreen(Number(roomTick), roomPng, 'room', 0.95);
  if (!(await awake())) fail(`${engine}: no wake lock while a replay is watched`);
  await release();
  await page.click('#open-menu');
  await page.waitFor(() => window.Module.held === true, 5000);
  await page.waitFor(() => !window.probe.awake, 5000).catch(() => fail(`${engine}: the wake lock outlives the hold`));
  await page.click('#close-menu');
  await page.waitFor(() => window.probe.awake, 5000).catch(() => fail(`${engine}: no wake lock after the hold`));
  console.log(`${engine}: the wake lock is held while the replay plays, let go while the menu holds it`);
  await exited('the replay of moss.txt', 180000);
  if (await awake()) fail(`${engine}: the wake lock outlives the game`);
  writeFileSync(join(work, `${engine}-moss.log`), await eventLog(page));
  await noErrors('the replay to its F10');

  // A replay that leaves by the title menu's Quit.
  await page.goto(at('index.html?replay=quit.txt'));
  await started();
  await exited('the replay of quit.txt', 120000);
  writeFileSync(join(work, `${engine}-quit.log`), await eventLog(page));
  const exitText = await page.evaluate(() => document.getElementById('exit').textContent);
  if (!exitText.includes('Thanks for playing')) fail(`${engine}: no exit text after Quit: ${exitText}`);
  await noErrors('the replay to its Quit');
  console.log(`${engine}: both replays played to their end without an error`);

  // A game of the player's own, with a browser that has no Fullscreen API
  // (as on an iPhone): the control is a note on the home screen instead.
  // No wake lock at the title, one from the first room, none after F10.
  await page.goto(at('index.html?no-fullscreen'));
  await started();
  const note = await page.evaluate(() => {
    const full = document.getElementById('menu-full');
    return full.tagName === 'BUTTON' ? '' : full.textContent;
  });
  if (!/Home Screen/.test(note)) fail(`${engine}: the Fullscreen control stays without the API`);
  const storage = await page.evaluate(() => document.getElementById('storage-note').textContent);
  if (!/Safari/.test(storage) || !/week/.test(storage) || !/Download the top ten/.test(storage)) {
    fail(`${engine}: the storage note says nothing of Safari's week: ${storage}`);
  }
  await page.waitFor(() => window.Module.ticks > 260, 60000);
  await sleep(500);
  if (await awake()) fail(`${engine}: a wake lock at the title, before any game`);
  await page.key('Enter');
  await page.waitFor(() => FS.readFile('/tmp/run.log', { encoding: 'utf8' }).includes('"event":"start_room"'),
                     30000);
  await page.waitFor(() => window.probe.awake, 5000).catch(() => fail(`${engine}: no wake lock in a game`));
  await page.key('ArrowRight', 400);
  await page.key(' ');
  await page.screenshot(join(work, `${engine}-play.png`));
  await page.key('F10');
  await exited('the game after F10', 30000);
  if (await awake()) fail(`${engine}: the wake lock outlives F10`);
  await noErrors('a game to its F10');
  console.log(`${engine}: a game from the keys, the wake lock held in it, F10 without an error`);
} finally {
  await page.close();
}
console.log(`${engine}: the page plays`);
