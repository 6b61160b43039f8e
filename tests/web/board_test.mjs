// The page with the shared top ten, in headless Chromium, served by
// bramblejack-board (started here on a scratch table). On a desktop: the
// board's button in the bar; a game played with the keys to its end (at a
// known start time, each key at its tick, so that it scores), its name
// typed into the game's own prompt, the panel opening beside the
// picture with the offer, "Send to the shared top ten" and the entry listed
// with the page's score; a second game left with Esc (no prompt), sent under
// a name typed into the page's field, which never reaches the game's record;
// an entry named with markup shown as text; the board's answers never kept by
// the service worker; "Watch", which plays the first game again to the same
// end without offering to send it. On a phone, the panel over the page in
// both orientations, holding the game. Last, the board stopped: the page
// starts from the service worker's copy without it.
// Leaves in WORK_DIR the record the board kept of the first game (sent.txt),
// the page's game_end of it (page-end.json) and the score the board listed
// (listed-score.txt), for board.sh; the screenshots go to OUT_DIR.
//   node board_test.mjs BOARD_BINARY SITE_DIR WORK_DIR OUT_DIR MARKUP_RECORD
// MARKUP_RECORD is a record of another game, made by the native game.
// PUPPETEER is the folder puppeteer-core is installed in.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { atTick, eventLog, fail, gameFile, launch, screenOf, sleep, started, tap, waitForEvent } from './common.mjs';

const [boardBinary, site, work, out, markupRecord] = process.argv.slice(2);
mkdirSync(out, { recursive: true });

// --- the board ----------------------------------------------------------------

const board = spawn(boardBinary, ['--site', site, '--port', '0', '--db', join(work, 'board.db'), '--workers', '1'],
                    { stdio: ['ignore', 'pipe', 'inherit'] });
process.on('exit', () => board.kill());
const url = await new Promise((resolve, reject) => {
  let said = '';
  board.stdout.on('data', (d) => {
    said += d;
    const m = said.match(/http:\/\/\S+\//);
    if (m) resolve(m[0]);
  });
  board.on('exit', (code) => reject(new Error(`bramblejack-board stopped (${code}): ${said}`)));
}).catch((e) => fail(e.message));
console.log('bramblejack-board: ' + url);

// --- the page -------------------------------------------------------------------

const DESKTOP = { width: 1000, height: 800 };
const PHONE = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const LANDSCAPE = { ...PHONE, width: 844, height: 390, isLandscape: true };
const UPRIGHT = { ...PHONE, width: 390, height: 844, isLandscape: false };

const browser = await launch(work);
const errors = [];
async function newPage(viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on('pageerror', (e) => { if (!/ExitStatus/.test(e.message)) errors.push(e.message); });
  return page;
}

const rectOf = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
});
const shown = (page, selector) => page.$eval(selector, (e) => !e.hidden && e.getClientRects().length > 0);
const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const gameHasKeys = (page) => page.evaluate(() => document.activeElement === document.getElementById('canvas'));
const logEvents = async (page, event) => (await eventLog(page)).split('\n').filter((l) => l.includes(`"event":"${event}"`));
const firstGameEnd = async (page) => (await logEvents(page, 'game_end')).find((l) => l.includes('"demo":0'));
// The rows of the shared list, as the page shows them.
const rows = (page) => page.$$eval('#board-list tr', (trs) => trs.map((tr) => ({
  name: tr.querySelector('.name').textContent, score: Number(tr.querySelector('.score').textContent),
  mine: tr.classList.contains('mine'), watch: tr.querySelector('a').getAttribute('href'),
})));

// Whether the game's prompt for a name has opened, seen by the page's hook.
async function watchPrompt(page) {
  await page.evaluate(() => {
    const tell = window.Module.onTextEntry;
    window.promptOpened = false;
    window.Module.onTextEntry = (open, max) => {
      if (open) window.promptOpened = true;
      tell(open, max);
    };
  });
}

// From the title (once its splash is over) Enter starts a game.
async function startGame(page) {
  await page.waitForFunction(() => window.Module.ticks > 300, { timeout: 60000 });
  await tap(page, 'Enter');
  await waitForEvent(page, 'start_room', 20000).catch(() => fail('Enter did not start a game'));
}

try {
  // --- a game played to its end, sent under the name typed into the game ---
  const page = await newPage(DESKTOP);
  await page.goto(url);
  await started(page);
  await page.waitForFunction(() => !document.getElementById('board-open').hidden, { timeout: 20000 })
    .catch(() => fail('the bar shows no shared top ten with a board serving the page'));
  if (await shown(page, '#board')) fail('the shared top ten is open before any game');
  const wholeCanvas = await rectOf(page, '#canvas');
  // A game at a known time of day (a replay of nothing but the start time,
  // which the page plays as the player's own game), whose keys, each at its
  // tick, score: so the game's own top ten asks for a name.
  await page.goto(new URL('index.html?replay=seed.txt', url).href);
  await started(page);
  await watchPrompt(page);
  for (const [tick, key, down] of [[300, 'Enter', true], [302, 'Enter', false], [500, 'ArrowLeft', true],
                                   [530, 'ArrowLeft', false], [540, 'Space', true], [542, 'Space', false]]) {
    await atTick(page, tick, () => (down ? page.keyboard.down(key) : page.keyboard.up(key)));
  }
  await waitForEvent(page, 'game_end', 300000).catch(() => fail('the game did not end'));
  await page.waitForFunction(() => window.promptOpened, { timeout: 20000 })
    .catch(async () => fail('the game did not ask for a name:\n' + await eventLog(page)));
  if (await shown(page, '#board-send')) fail('the page offered to send while the game asked for a name');
  await page.keyboard.type('pat', { delay: 120 });
  await tap(page, 'Enter');
  await waitForEvent(page, 'high_score', 10000).catch(() => fail('no high_score after the name'));
  const end = await firstGameEnd(page);
  const score = JSON.parse(end).score;
  if (score === 0) fail('the game scored nothing: ' + end);
  await page.waitForFunction(() => !document.getElementById('board-send').hidden, { timeout: 20000 })
    .catch(() => fail('the page did not offer to send the game'));
  const offer = await text(page, '#board-game');
  if (!offer.includes(`${score} points, as pat.`)) fail('the offer does not name the game: ' + offer);
  if (await shown(page, '#board-name')) fail('the page asks for a name the game was given');
  // Beside the picture, which takes what is left and still has the keys.
  const panel = await rectOf(page, '#board');
  const canvas = await rectOf(page, '#canvas');
  if (canvas.right > panel.left + 0.5 || canvas.width >= wholeCanvas.width) {
    fail(`the panel is not beside the picture: ${JSON.stringify(panel)}, ${JSON.stringify(canvas)}`);
  }
  if (!(await gameHasKeys(page))) fail('the offer took the keys from the game');
  await page.screenshot({ path: join(out, 'desktop-offer.png') });
  console.log(`offer: "${offer}", the panel ${panel.width}px beside a ${canvas.width}x${canvas.height} picture`);

  await page.locator('::-p-text(Send to the shared top ten)').click();
  await page.waitForFunction(() => /^Sent: /.test(document.getElementById('board-said').textContent),
                             { timeout: 120000 })
    .catch(async () => fail('the game was not sent: ' + await text(page, '#board-said')));
  const sent = await text(page, '#board-said');
  await page.waitForFunction(() => document.querySelector('#board-list tr.mine'), { timeout: 10000 })
    .catch(() => fail('the list does not show the game sent'));
  const pat = (await rows(page)).find((r) => r.mine);
  if (pat.name !== 'pat' || pat.score !== score) fail(`the list shows ${JSON.stringify(pat)} for pat's ${score}`);
  if (await shown(page, '#board-send')) fail('the page still offers to send a game it sent');
  if (!(await gameHasKeys(page))) fail('the game lost the keys to the button');
  await page.screenshot({ path: join(out, 'desktop-sent.png') });
  console.log(`sent: "${sent}"; listed: ${JSON.stringify(pat)}`);
  const id = new URL(pat.watch, url).searchParams.get('replay').match(/\/api\/games\/(\d+)\/record$/)[1];
  const kept = await (await fetch(new URL(`api/games/${id}/record`, url))).text();
  const record = await gameFile(page, '/tmp/game.txt');
  if (!kept.includes('\n') || !record.startsWith(kept)) fail('the board did not keep the record the page made');
  writeFileSync(join(work, 'sent.txt'), kept);
  writeFileSync(join(work, 'page-end.json'), end + '\n');
  writeFileSync(join(work, 'listed-score.txt'), pat.score + '\n');

  // --- a game left with Esc (no prompt), sent under a name typed here ---
  await page.goto(url);
  await started(page);
  await watchPrompt(page);
  await startGame(page);
  await page.keyboard.down('Escape');
  await waitForEvent(page, 'game_end', 20000).catch(() => fail('Esc did not end the game'));
  await page.keyboard.up('Escape');
  await page.waitForFunction(() => !document.getElementById('board-send').hidden, { timeout: 20000 })
    .catch(() => fail('the page did not offer to send the game left with Esc'));
  if (await page.evaluate(() => window.promptOpened)) fail('the game asked for a name after Esc');
  if (!(await shown(page, '#board-name'))) fail('the page does not ask for a name the game was not given');
  await sleep(500);
  const before = await gameFile(page, '/tmp/game.txt');
  await page.click('#board-name');
  await page.keyboard.type('Dot', { delay: 60 });
  // A name the game's prompt could not take is refused here.
  await page.$eval('#board-name', (e) => { e.value = ''; });
  await page.locator('::-p-text(Send to the shared top ten)').click();
  await page.waitForFunction(() => /1 to 8/.test(document.getElementById('board-said').textContent),
                             { timeout: 5000 }).catch(() => fail('an empty name was not refused'));
  await page.type('#board-name', 'Dot\u00e9 x', { delay: 60 });
  const typed = await page.$eval('#board-name', (e) => e.value);
  if (typed !== 'Dot x') fail(`the name field took "${typed}" for "Dot\u00e9 x"`);
  await page.locator('::-p-text(Send to the shared top ten)').click();
  await page.waitForFunction(() => /^Sent: /.test(document.getElementById('board-said').textContent),
                             { timeout: 120000 })
    .catch(async () => fail('the second game was not sent: ' + await text(page, '#board-said')));
  const after = await gameFile(page, '/tmp/game.txt');
  if (after !== before) fail(`the name typed reached the game's record:\n${after.slice(before.length)}`);
  await page.waitForFunction(() => document.querySelector('#board-list tr.mine'), { timeout: 10000 })
    .catch(() => fail('the list does not show the second game sent'));
  const dot = (await rows(page)).find((r) => r.mine);
  const escEnd = JSON.parse(await firstGameEnd(page));
  if (!dot || dot.name !== 'Dot x' || dot.score !== escEnd.score) {
    fail(`the list shows ${JSON.stringify(dot)} for Dot x's ${escEnd.score}`);
  }
  console.log(`a name typed on the page: ${await text(page, '#board-said')} ${JSON.stringify(dot)};` +
              ' the record did not change');

  // --- a name with markup is text ---
  const posted = await fetch(new URL('api/games?name=' + encodeURIComponent('<i>x</i>'), url),
                             { method: 'POST', headers: { 'Content-Type': 'text/plain' },
                               body: readFileSync(markupRecord, 'utf8') });
  if (posted.status !== 201) fail(`the board did not take the markup entry: ${posted.status} ${await posted.text()}`);
  // The list asked again, with the service worker in charge of the page.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 })
    .catch(() => fail('no service worker controls the page'));
  await page.click('#board-open');
  await page.click('#board-open');
  await page.waitForFunction(() => document.getElementById('board-list').textContent.includes('<i>x</i>'),
                             { timeout: 10000 })
    .catch(async () => fail('the list does not show "<i>x</i>" as text: ' + await text(page, '#board-list')));
  if (await page.$('#board-list i')) fail('a name made an element of the page');
  const keptApi = await page.evaluate(async () => {
    const urls = [];
    for (const name of await caches.keys()) {
      for (const r of await (await caches.open(name)).keys()) urls.push(r.url);
    }
    return urls.filter((u) => u.includes('/api/'));
  });
  if (keptApi.length > 0) fail('the service worker kept the board\'s answers: ' + keptApi.join(' '));
  await page.screenshot({ path: join(out, 'desktop-list.png') });
  console.log(`markup: the list holds "<i>x</i>" as text, no element made of it; ${(await rows(page)).length}` +
              ' entries, none of the API kept by the service worker');

  // --- Watch: the first game again, to the same end, not offered ---
  const watch = await page.evaluateHandle(() => [...document.querySelectorAll('#board-list tr')]
    .find((tr) => tr.querySelector('.name').textContent === 'pat').querySelector('a'));
  if (await watch.evaluate((a) => a.textContent) !== 'Watch') fail('no Watch beside the game sent');
  await Promise.all([page.waitForNavigation({ timeout: 30000 }), watch.click()]);
  await started(page);
  if (!new URL(page.url()).searchParams.get('replay')) fail('Watch did not name a replay: ' + page.url());
  // The entry's record is the game's own, to its end: the name typed
  // after it is the entry's, not the game's.
  // The player's game's end, not a demo's.
  await page.waitForFunction(() => {
    try {
      return /"event":"game_end".*"demo":0/.test(FS.readFile('/tmp/run.log', { encoding: 'utf8' }));
    } catch (err) {
      return false;
    }
  }, { timeout: 300000 }).catch(() => {});
  const watchedLine = await firstGameEnd(page);
  if (!watchedLine) fail('the game watched did not end');
  // Long enough after its end for any offer to show.
  const ended = JSON.parse(watchedLine).tick;
  await page.waitForFunction((t) => window.Module.ticks > t + 140, { timeout: 30000 }, ended);
  const watchedEnd = await firstGameEnd(page);
  if (watchedEnd !== end) fail(`the game watched ends ${watchedEnd}; played, it ended ${end}`);
  if (await shown(page, '#board-send') || await page.$eval('#board-open', (e) => e.classList.contains('offer'))) {
    fail('the page offers to send a game it is watching');
  }
  console.log('Watch: the replay ends as the game played: ' + watchedEnd);

  // --- on a phone: the panel over the page, the game held ---
  const phone = await browser.newPage();
  phone.on('pageerror', (e) => { if (!/ExitStatus/.test(e.message)) errors.push(e.message); });
  await phone.emulate({ userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile', viewport: LANDSCAPE });
  await phone.goto(url);
  await started(phone);
  await phone.waitForFunction(() => !document.getElementById('board-open').hidden && window.Module.ticks > 300,
                              { timeout: 60000 });
  await phone.tap('#board-open');
  await phone.waitForFunction(() => document.documentElement.classList.contains('board-over'), { timeout: 5000 })
    .catch(() => fail('on a phone the panel does not come over the page'));
  await phone.waitForFunction(() => document.querySelectorAll('#board-list tr').length === 3, { timeout: 10000 });
  // Held once the game waits on the page: the tick it was in may end first.
  await phone.waitForFunction(() => typeof window.Module.release === 'function', { timeout: 10000 })
    .catch(() => fail('on a phone the panel does not hold the game'));
  const heldAt = await phone.evaluate(() => window.Module.ticks);
  await sleep(1000);
  if (await phone.evaluate(() => window.Module.ticks) !== heldAt) fail('the game went on under the panel');
  for (const [viewport, shot] of [[LANDSCAPE, 'phone-landscape.png'], [UPRIGHT, 'phone-portrait.png']]) {
    await phone.setViewport(viewport);
    await sleep(300);
    const box = await rectOf(phone, '#board > div');
    if (box.left < 0 || box.top < 0 || box.right > viewport.width + 0.5 || box.bottom > viewport.height + 0.5) {
      fail(`${shot}: the panel leaves the screen: ${JSON.stringify(box)}`);
    }
    // The held game draws nothing new, turned or not: its picture stays.
    const under = await screenOf(phone);
    let lit = 0;
    for (let i = 0; i < under.length; i += 3) if (under[i] + under[i + 1] + under[i + 2] > 0) ++lit;
    if (lit < 0.5 * under.length / 3) fail(`${shot}: the picture under the panel is gone (${lit} pixels lit)`);
    await phone.screenshot({ path: join(out, shot) });
  }
  await phone.tap('#board-close');
  await phone.waitForFunction((t) => window.Module.ticks > t + 20, { timeout: 10000 }, heldAt)
    .catch(() => fail('the game did not go on when the panel closed'));
  console.log(`phone: the panel over the page in both orientations, the game held at tick ${heldAt} until it closed`);
  await phone.close();

  // --- no board: the page starts from the service worker's copy without it ---
  board.kill();
  if (board.exitCode === null && board.signalCode === null) await once(board, 'exit');
  await page.goto(url);
  await started(page);
  await page.waitForFunction(() => window.Module.ticks > 200, { timeout: 60000 })
    .catch(() => fail('without its board the page does not run the game'));
  if (await shown(page, '#board-open') || await shown(page, '#board')) {
    fail('without a board the page still shows the shared top ten');
  }
  console.log('no board: the game runs, and nothing of the shared top ten shows');
  if (errors.length > 0) fail('errors on the page: ' + errors.join('; '));
} finally {
  await browser.close();
}
console.log('the page and its board play');
