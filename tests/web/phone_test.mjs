// The browser page on a phone, in headless Chromium emulating one (touch, a
// small screen at three device pixels to the CSS pixel, landscape and
// upright): the picture and the controls in both orientations; a game
// started and played by touch, two fingers at once, every touch reaching the
// game in its tick or the next; a key putting the controls away and a touch
// bringing them back; the game held while its tab is hidden; a name typed
// into the top ten through the page's own text field; the top ten's file
// downloaded, refused when damaged, taken when whole; the page installable,
// started again offline, and replaced by a second build.
// Leaves in WORK_DIR the page's record and event log of the game played by
// touch (touch.txt, touch.log) for phone.sh to play natively, and in OUT_DIR
// its screenshots: the title in landscape and upright, and a game played.
//   node phone_test.mjs SITE_DIR SITE2_DIR WORK_DIR OUT_DIR TITLE_PNG
// SITE2_DIR is the same site built again with a changed page, which sets
// window.secondBuild. PUPPETEER is the folder puppeteer-core is installed in.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { atTick, decodePng, eventLog, fail, gameFile, launch, sleep, started, waitForEvent, waitForExit,
         waitForScreen, watchPolicy } from './common.mjs';

const [site, site2, work, out, titlePng] = process.argv.slice(2);
const serveMjs = join(dirname(fileURLToPath(import.meta.url)), '../../tools/web/serve.mjs');
mkdirSync(out, { recursive: true });

// --- the server, which the test switches off and on -------------------------

async function serve(dir, port) {
  const child = spawn(process.execPath, [serveMjs, dir, String(port)], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let said = '';
    child.stdout.on('data', (d) => {
      said += d;
      const m = said.match(/http:\/\/\S+/);
      if (m) resolve(m[0]);
    });
    child.on('exit', (code) => reject(new Error(`the server for ${dir} stopped (${code})`)));
  });
  return { child, url, port: Number(new URL(url).port) };
}
async function stop(server) {
  server.child.kill();
  if (server.child.exitCode === null && server.child.signalCode === null) await once(server.child, 'exit');
}

// --- a phone --------------------------------------------------------------

const PHONE = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const LANDSCAPE = { ...PHONE, width: 844, height: 390, isLandscape: true };
const UPRIGHT = { ...PHONE, width: 390, height: 844, isLandscape: false };
const AGENT = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
              'Chrome/156.0.0.0 Mobile Safari/537.36';

// Before the page's scripts: the game's tick at every touch that starts,
// and whether the page asked to keep its storage.
function watchPage() {
  window.touchTicks = [];
  window.addEventListener('touchstart', (e) => {
    for (const t of e.changedTouches) {
      window.touchTicks.push({ tick: window.Module ? window.Module.ticks : undefined, x: t.clientX, y: t.clientY });
    }
  }, true);
  window.persistAsked = 0;
  if (navigator.storage && navigator.storage.persist) {
    const persist = navigator.storage.persist.bind(navigator.storage);
    navigator.storage.persist = () => {
      window.persistAsked += 1;
      return persist();
    };
  }
}

const browser = await launch(work);
const errors = [];
async function newPhone() {
  const page = await browser.newPage();
  await page.emulate({ userAgent: AGENT, viewport: LANDSCAPE });
  await page.evaluateOnNewDocument(watchPage);
  page.on('pageerror', (e) => errors.push(e.message));
  await watchPolicy(page, errors);
  return page;
}

// The browser's own touch events, through the DevTools protocol: each
// finger by its own id, so that the page sees every finger on the screen in
// each event.
function fingers(page) {
  const at = new Map();
  let cdp;
  const send = async (type, id) => {
    cdp = cdp || await page.createCDPSession();
    const p = at.get(id);
    const touchPoints = [{ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }];
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  };
  return {
    async down(id, p) {
      at.set(id, p);
      await send('touchStart', id);
    },
    async move(id, p) {
      at.set(id, p);
      await send('touchMove', id);
    },
    async up(id) {
      await send('touchEnd', id);
      at.delete(id);
    },
    async tap(p, ms = 80) {
      await this.down(9, p);
      await sleep(ms);
      await this.up(9);
    },
  };
}

const rectOf = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
           x: r.left + r.width / 2, y: r.top + r.height / 2 };
});
const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 &&
                          b.top < a.bottom - 0.5;
const controls = ['#pad', '#fire', '#jump', '#enter', '#esc', '#bar'];
const touchShown = (page) => page.evaluate(() => !document.getElementById('touch').hidden);

// The picture at this screen size: as large as asked, 4:3, drawn pixel for
// pixel from a canvas of a whole number of game pictures, none of it under
// a control; and the same picture as the native game's.
async function checkPicture(page, what, nativeTitle, screenshot) {
  await sleep(300);  // the game draws at its next tick
  const view = await page.evaluate(() => ({ w: window.innerWidth, h: window.innerHeight }));
  const pic = await rectOf(page, '#canvas');
  const canvas = await page.$eval('#canvas', (c) => ({ w: c.width, h: c.height,
                                                      rendering: getComputedStyle(c).imageRendering }));
  const k = canvas.w / 320;
  if (!Number.isInteger(k) || canvas.h !== 240 * k) fail(`${what}: the canvas is ${canvas.w}x${canvas.h}`);
  if (canvas.rendering !== 'pixelated') fail(`${what}: the picture is drawn ${canvas.rendering}, not pixelated`);
  if (Math.abs(pic.width / pic.height - 4 / 3) > 0.01) fail(`${what}: the picture is ${pic.width}x${pic.height}`);
  for (const c of controls) {
    const r = await rectOf(page, c);
    if (overlap(r, pic)) fail(`${what}: ${c} lies over the picture (${JSON.stringify(r)}, ${JSON.stringify(pic)})`);
  }
  const share = await waitForScreen(page, nativeTitle, 0.9, 5000);
  if (share < 0.9) fail(`${what}: the picture is not the native title (${(share * 100).toFixed(1)}%)`);
  await page.screenshot({ path: join(out, screenshot) });
  console.log(`${what}: the picture is ${pic.width.toFixed(0)}x${pic.height.toFixed(0)} of ` +
              `${view.w}x${view.h} (canvas ${canvas.w}x${canvas.h}), no control over it; ${screenshot}`);
  return { view, pic };
}

const recordOf = (page) => gameFile(page, '/tmp/game.txt');
const lines = (text, re) => text.split('\n').map((l) => l.match(re)).filter((m) => m).map((m) => Number(m[1]));

let server = await serve(site, 0);
// A failed check ends the process: the server goes with it.
process.on('exit', () => server.child.kill());
try {
  const page = await newPhone();
  const finger = fingers(page);
  const nativeTitle = decodePng(titlePng);
  await page.goto(server.url);
  await started(page);
  if (!(await touchShown(page))) fail('a phone does not show the touch controls');

  // The picture in landscape and upright.
  if (await waitForScreen(page, nativeTitle, 0.9, 60000) < 0.9) fail('the phone does not show the title');
  const wide = await checkPicture(page, 'landscape', nativeTitle, 'phone-landscape.png');
  if (wide.pic.height < 0.85 * wide.view.h) {
    fail(`landscape: the picture is ${wide.pic.height} of the page's ${wide.view.h} pixels high`);
  }
  await page.setViewport(UPRIGHT);
  const tall = await checkPicture(page, 'upright', nativeTitle, 'phone-portrait.png');
  if (tall.pic.top > 0.5 || tall.pic.width < tall.view.w - 1) fail('upright: the picture is not across the top');
  const pad = await rectOf(page, '#pad');
  if (pad.top < tall.pic.bottom) fail('upright: the controls are not below the picture');
  await page.setViewport(LANDSCAPE);
  await checkPicture(page, 'landscape again', nativeTitle, 'phone-landscape.png');

  // The page installs.
  const cdp = await page.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  if (installabilityErrors.length > 0) fail('not installable: ' + JSON.stringify(installabilityErrors));
  console.log('install: Chromium reports no installability errors');

  // A game that starts at a known time of day, so that the touches below
  // play a known game: a replay of no keys but the start time.
  await page.goto(new URL('index.html?replay=seed.txt', server.url).href);
  await started(page);
  // Enter by touch starts a game; a step to the left, and a shot that
  // scores. Each touch at its tick: this start time and these ticks score.
  const padBox = await rectOf(page, '#pad');
  const fire = await rectOf(page, '#fire');
  const fireAt = { x: fire.x, y: fire.y };
  const enter = await rectOf(page, '#enter');
  await atTick(page, 300, () => finger.down(2, enter));
  await atTick(page, 302, () => finger.up(2));
  await atTick(page, 500, () => finger.down(2, { x: padBox.x - padBox.width * 0.35, y: padBox.y }));
  await atTick(page, 530, () => finger.up(2));
  await atTick(page, 540, () => finger.down(2, fireAt));
  await atTick(page, 542, () => finger.up(2));
  let taps = 1;
  await waitForEvent(page, 'score_at', 20000).catch(async () => fail('the shot scored nothing:\n' + await eventLog(page)));
  console.log('by touch: Enter, a step left and a shot, and the hero scored');

  // Two fingers: one holds the pad to the right while the other taps fire;
  // lifting the fire finger leaves Right held.
  await finger.down(0, { x: padBox.x + padBox.width * 0.35, y: padBox.y });
  await sleep(200);
  const held = 24;
  for (let i = 0; i < held; ++i) {
    await finger.down(1, fireAt);
    await sleep(60);
    await finger.up(1);
    await sleep(90);
  }
  taps += held;
  await sleep(300);
  let record = await recordOf(page);
  const rightDown = lines(record, /^(\d+) down Right$/);
  if (rightDown.length !== 1) fail(`the record has Right down ${rightDown.length} times:\n${record}`);
  if (lines(record, /^(\d+) up Right$/).length > 0) fail('lifting the fire finger let go of Right');
  if (!(await page.$eval('#pad .right', (e) => e.classList.contains('on')))) fail('the pad no longer shows Right');
  await finger.up(0);
  await sleep(300);
  record = await recordOf(page);
  const rightUp = lines(record, /^(\d+) up Right$/);
  const fireDown = lines(record, /^(\d+) down Space$/);
  const fireUp = lines(record, /^(\d+) up Space$/);
  if (rightUp.length !== 1) fail(`the record has Right up ${rightUp.length} times`);
  if (fireDown.length !== taps || fireUp.length !== taps) {
    fail(`${taps} taps of fire, but ${fireDown.length} Space down and ${fireUp.length} up in the record`);
  }
  const whileHeld = fireDown.filter((t, i) => t > rightDown[0] && fireUp[i] < rightUp[0]).length;
  if (whileHeld !== held) fail(`${whileHeld} of ${held} taps of fire are inside Right's hold:\n${record}`);
  console.log(`two fingers: Right held from tick ${rightDown[0]} to ${rightUp[0]} across ${held} taps of fire`);

  // Each tap of fire reached the game in the tick it happened in or the next.
  const touchTicks = (await page.evaluate(() => window.touchTicks))
    .filter((t) => Math.abs(t.x - fire.x) < 2 && Math.abs(t.y - fire.y) < 2);
  if (touchTicks.length !== taps) fail(`${touchTicks.length} touches on fire seen for ${taps} taps`);
  const late = touchTicks.map((t, i) => fireDown[i] - t.tick);
  if (late.some((d) => !(d >= 0 && d <= 1))) fail('touches reached the game late: ' + late.join(' '));
  console.log(`${taps} touches: each reached the game ${Math.min(...late)} to ${Math.max(...late)} ticks after` +
              ' the tick it happened in');

  // A key puts the controls away; a touch brings them back.
  await page.keyboard.press('Shift');
  await sleep(200);
  if (await touchShown(page)) fail('a key press did not hide the touch controls');
  await finger.tap({ x: LANDSCAPE.width / 2, y: LANDSCAPE.height / 2 });
  await sleep(200);
  if (!(await touchShown(page))) fail('a touch did not bring the touch controls back');
  console.log('a key hides the touch controls, a touch brings them back');

  // A hidden tab holds the game, and its sound; it goes on when shown.
  const soundState = () => page.evaluate(() => window.Module.SDL2 && window.Module.SDL2.audioContext &&
                                               window.Module.SDL2.audioContext.state);
  const soundBefore = await soundState();
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(500);
  const heldAt = await page.evaluate(() => window.Module.ticks);
  const sound = await soundState();
  await sleep(2000);
  const stillAt = await page.evaluate(() => window.Module.ticks);
  await page.bringToFront();
  await other.close();
  await sleep(1000);
  const goesOn = await page.evaluate(() => window.Module.ticks);
  if (stillAt !== heldAt) fail(`the hidden tab went on from tick ${heldAt} to ${stillAt}`);
  if (goesOn <= stillAt + 20) fail(`the game did not go on when the tab showed again (${stillAt} to ${goesOn})`);
  if (sound === 'running') fail('the sound ran on in the hidden tab');
  const soundAfter = await soundState();
  if (soundAfter !== soundBefore) fail(`the sound was ${soundBefore} before the tab hid and ${soundAfter} after`);
  console.log(`hidden: the game held at tick ${heldAt} for 2 s, then went on to ${goesOn}; the sound was` +
              ` ${soundBefore}, ${sound} while hidden, ${soundAfter} after`);
  // A game in play, with a finger on the pad.
  await finger.down(0, { x: padBox.x - padBox.width * 0.35, y: padBox.y });
  await sleep(150);
  await page.screenshot({ path: join(out, 'phone-playing.png') });
  await finger.up(0);

  // The game ends (the hero stands still), the top ten asks for a name, and
  // the page's own field takes it.
  await page.waitForFunction(() => !document.getElementById('entry').hidden, { timeout: 240000 })
    .catch(() => fail('the page never brought up its text field for a name'));
  if (!(await page.evaluate(() => document.activeElement === document.getElementById('name')))) {
    fail('the name field does not have the keyboard');
  }
  await page.type('#name', 'Thumb', { delay: 40 });
  await finger.tap(await rectOf(page, '#entry button'));
  await waitForEvent(page, 'high_score', 10000).catch(() => fail('no high_score after OK'));
  const entered = (await eventLog(page)).split('\n').find((l) => l.includes('"event":"high_score"'));
  if (!entered.includes('"name":"Thumb"')) fail('the top ten took another name: ' + entered);
  await page.waitForFunction(() => document.getElementById('entry').hidden, { timeout: 5000 })
    .catch(() => fail('the name field stayed after the prompt closed'));
  console.log('top ten: ' + entered);
  await sleep(1000);  // the storage is written back as the game saves
  if (await page.evaluate(() => window.persistAsked) < 1) fail('the page did not ask to keep its storage');
  // F10 ends the run, and with it the record and the event log.
  await page.keyboard.press('F10');
  await waitForExit(page, 10000, 'the game after F10');
  writeFileSync(join(work, 'touch.txt'), await recordOf(page));
  writeFileSync(join(work, 'touch.log'), await eventLog(page));
  await page.reload();
  await started(page);

  // The top ten's file: downloaded as the game keeps it...
  const scores = Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/save/high.scr'))));
  const downloads = join(work, 'downloads');
  mkdirSync(downloads, { recursive: true });
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await finger.tap(await rectOf(page, '#open-menu'));
  await page.waitForSelector('#menu:not([hidden])');
  await page.click('#scores-out');
  for (let waited = 0; waited < 5000 && !existsSync(join(downloads, 'high.scr')); waited += 100) await sleep(100);
  if (!existsSync(join(downloads, 'high.scr')) || !readFileSync(join(downloads, 'high.scr')).equals(scores)) {
    fail('"Download the top ten" did not save high.scr as the game keeps it');
  }
  // ...refused when damaged, the one kept before staying as it was...
  const cut = scores.subarray(0, 139);
  const endless = Buffer.from(scores);
  endless.fill(0x41, 14, 14 + 9);
  const rising = Buffer.from(scores);
  rising.writeUInt32LE(scores.readUInt32LE(9) + 1, 14 + 9);
  const picker = await page.$('#scores-file');
  for (const [name, bytes] of [['cut.scr', cut], ['endless.scr', endless], ['rising.scr', rising]]) {
    writeFileSync(join(work, name), bytes);
    await page.$eval('#said', (e) => { e.textContent = ''; });
    await picker.uploadFile(join(work, name));
    await page.waitForFunction(() => document.getElementById('said').textContent !== '', { timeout: 5000 });
    const said = await page.$eval('#said', (e) => e.textContent);
    if (!said.includes('is not a top ten')) fail(`${name} was not refused: ${said}`);
    console.log(`load ${name}: ${said}`);
  }
  await page.reload();
  await started(page);
  const after = Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/save/high.scr'))));
  if (!after.equals(scores)) fail('a refused top ten changed the one kept');
  console.log('after a reload the top ten is the one kept before');
  // ...and taken when it is one.
  const mine = Buffer.from(scores);
  mine.write('Loaded\0', 0, 'latin1');
  writeFileSync(join(work, 'mine.scr'), mine);
  await finger.tap(await rectOf(page, '#open-menu'));
  await page.waitForSelector('#menu:not([hidden])');
  const navigated = page.waitForNavigation({ timeout: 10000 });
  await (await page.$('#scores-file')).uploadFile(join(work, 'mine.scr'));
  await navigated.catch(() => fail('a whole top ten did not start the game again'));
  await started(page);
  const loaded = Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/save/high.scr'))));
  if (!loaded.equals(mine)) fail('the top ten loaded is not the file given');
  console.log('a whole top ten is taken, and the game starts again with it');

  // The controls larger, clearer and for the left hand, kept over a reload.
  const padBefore = await rectOf(page, '#pad');
  await finger.tap(await rectOf(page, '#open-menu'));
  await page.waitForSelector('#menu:not([hidden])');
  await page.evaluate(() => {
    const set = (id, value) => {
      const input = document.getElementById(id);
      input.value = value;
      input.dispatchEvent(new Event('input'));
    };
    set('touch-size', 1.3);
    set('touch-opacity', 0.8);
    document.getElementById('touch-left').click();
  });
  await finger.tap(await rectOf(page, '#close-menu'));
  await page.reload();
  await started(page);
  const padAfter = await rectOf(page, '#pad');
  const fireNow = await rectOf(page, '#fire');
  const opacity = await page.$eval('#pad', (e) => getComputedStyle(e).opacity);
  if (!(padAfter.width > padBefore.width * 1.2 && padAfter.left > LANDSCAPE.width / 2 &&
        fireNow.right < LANDSCAPE.width / 2 && Number(opacity) === 0.8)) {
    fail(`the settings did not hold over a reload: the pad ${JSON.stringify(padAfter)}, opacity ${opacity}`);
  }
  await waitForScreen(page, nativeTitle, 0.9, 60000);
  await checkPicture(page, 'left-handed, larger', nativeTitle, 'phone-left-handed.png');

  // Offline: the service worker keeps the site.
  const build = await page.$eval('meta[name="bramblejack-build"]', (m) => m.content);
  await page.waitForFunction(async (b) => {
    await navigator.serviceWorker.ready;
    return (await caches.keys()).includes('bramblejack-' + b) && navigator.serviceWorker.controller !== null;
  }, { timeout: 30000 }, build).catch(() => fail('the service worker did not keep the site'));
  await stop(server);
  await page.reload();
  await started(page);
  if (await waitForScreen(page, nativeTitle, 0.9, 60000) < 0.9) fail('offline, the page does not start the game');
  console.log(`offline: a reload starts the game and shows the title (build ${build})`);

  // A second build served over the first: after a reload the page runs the
  // new build only, and the old one's copy is gone.
  server = await serve(site2, server.port);
  await page.reload();
  await started(page);
  const build2 = await page.$eval('meta[name="bramblejack-build"]', (m) => m.content);
  if (build2 === build) fail('the second build is named as the first');
  if (!(await page.evaluate(() => window.secondBuild === true))) fail('the reload did not run the second build');
  const stale = await page.evaluate((b) => performance.getEntriesByType('resource').map((e) => e.name)
    .filter((n) => /\/(index\.(js|wasm|data)|page\.js|touch\.js)/.test(n) && !n.includes('?v=' + b)), build2);
  if (stale.length > 0) fail('the second build asked for files of another: ' + stale.join(' '));
  await page.waitForFunction(async (b) => {
    const keys = await caches.keys();
    return keys.length === 1 && keys[0] === 'bramblejack-' + b;
  }, { timeout: 30000 }, build2).catch(async () => fail('the old build stayed kept: ' +
                                                       (await page.evaluate(() => caches.keys())).join(' ')));
  if (await waitForScreen(page, nativeTitle, 0.9, 60000) < 0.9) fail('the second build does not show the title');
  console.log(`second build: the page runs ${build2} only, and keeps no copy of ${build}`);
  if (errors.length > 0) fail('errors on the page: ' + errors.join('; '));
} finally {
  await browser.close();
  await stop(server);
}
console.log('the page plays on a phone');
