// Today's game in headless Chromium, served by bramblejack-board (started
// here on a scratch table): "Today's game" in the bar starts a game whose
// record begins with the day's seed; the game, played with keys at their
// ticks, is offered to today's top ten, sent under a name typed into the
// page and listed there (and all-time) at its score; the player's bests
// outlive a reload, shown in the panel, and stay when a lower game of the
// day follows; one watched plays its record in the viewer; a board without
// a daily game shows no "Today's game".
// Leaves in WORK_DIR the record the board kept (daily-sent.txt), the page's
// game_end (daily-end.json) and the score today's table listed
// (daily-score.txt), for daily.sh.
//   node daily_test.mjs BOARD_BINARY SITE_DIR WORK_DIR
// PUPPETEER is the folder puppeteer-core is installed in.
//
// The day's seed is the board's own draw, so the keys' score is whatever that
// game gives them.
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { atTick, eventLog, fail, gameFile, launch, sleep, started, tap, waitForEvent } from './common.mjs';

const [boardBinary, site, work] = process.argv.slice(2);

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
const api = (path) => new URL('api/' + path, url).href;

const browser = await launch(work);
const errors = [];
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  page.on('pageerror', (e) => { if (!/ExitStatus/.test(e.message)) errors.push(e.message); });
  // The board's answers come from the page itself, not the service worker.
  await page.setBypassServiceWorker(true);
  await page.setRequestInterception(true);

  const own = await fetch(api('daily'));
  if (!own.ok) fail(`the board's /api/daily answers ${own.status}`);
  const day = await own.json();
  page.on('request', (request) => request.continue());
  console.log("the board's daily game: " + JSON.stringify(day));

  const shown = (selector) => page.$eval(selector, (e) => !e.hidden && e.getClientRects().length > 0);
  const text = (selector) => page.$eval(selector, (e) => e.textContent);
  const rows = (body) => page.$$eval(body + ' tr', (trs) => trs.map((tr) => ({
    name: tr.querySelector('.name').textContent, score: Number(tr.querySelector('.score').textContent),
    mine: tr.classList.contains('mine'), watch: tr.querySelector('a').getAttribute('href'),
  })));

  // --- "Today's game": a game from the day's seed ---
  await page.goto(url);
  await started(page);
  await page.waitForFunction(() => !document.getElementById('daily-open').hidden, { timeout: 20000 })
    .catch(() => fail('the bar shows no "Today\'s game" with a board that has one'));
  if (await shown('#menu-daily')) fail('"Today\'s game" is in the menu on a desktop');
  await Promise.all([page.waitForNavigation({ timeout: 30000 }), page.click('#daily-open')]);
  await started(page);
  const opening = (await gameFile(page, '/tmp/game.txt')).split('\n').filter((l) => l && !l.startsWith('#'));
  if (opening[0] !== `seed ${day.seed}`) fail(`the record of today's game begins "${opening[0]}", not "seed ${day.seed}"`);
  await page.evaluate(() => {
    const tell = window.Module.onTextEntry;
    window.promptOpened = false;
    window.Module.onTextEntry = (open, max) => {
      if (open) window.promptOpened = true;
      tell(open, max);
    };
  });
  // Each key at its tick; from the day's seed the game comes out the same every time.
  for (const [tick, key, down] of [[300, 'Enter', true], [302, 'Enter', false], [500, 'ArrowLeft', true],
                                   [530, 'ArrowLeft', false], [540, 'Space', true], [542, 'Space', false]]) {
    await atTick(page, tick, () => (down ? page.keyboard.down(key) : page.keyboard.up(key)));
  }
  await waitForEvent(page, 'game_end', 300000).catch(() => fail('today\'s game did not end'));
  // A score that enters the game's own top ten asks for a name there.
  await sleep(1500);
  const prompted = await page.evaluate(() => window.promptOpened);
  if (prompted) {
    await page.keyboard.type('day', { delay: 120 });
    await tap(page, 'Enter');
    await waitForEvent(page, 'high_score', 10000).catch(() => fail('no high_score after the name'));
  }
  const name = prompted ? 'day' : 'Day';
  const end = (await eventLog(page)).split('\n').find((l) => l.includes('"event":"game_end"') && l.includes('"demo":0'));
  const score = JSON.parse(end).score;
  console.log(`today's game: the record begins "seed ${day.seed}"; it ended ${end}`);

  // --- offered to today's top ten, sent, listed ---
  await page.waitForFunction(() => !document.getElementById('board-send').hidden, { timeout: 20000 })
    .catch(() => fail('the page did not offer to send today\'s game'));
  if (await text('#board-submit') !== "Send to today's top ten") {
    fail('the offer says "' + await text('#board-submit') + '"');
  }
  if (!(await text('#daily-left')).startsWith(day.date + ': ends in ')) fail('no time left shown: ' + await text('#daily-left'));
  if (!prompted) await page.type('#board-name', name, { delay: 40 });
  await page.locator("::-p-text(Send to today's top ten)").click();
  await page.waitForFunction(() => /^Sent: /.test(document.getElementById('board-said').textContent),
                             { timeout: 120000 })
    .catch(async () => fail('today\'s game was not sent: ' + await text('#board-said')));
  const said = await text('#board-said');
  if (!said.includes("It is in today's top ten")) fail('the page does not say the game counted for today: ' + said);
  await page.waitForFunction(() => document.querySelector('#daily-list tr.mine'), { timeout: 10000 })
    .catch(async () => fail('today\'s top ten does not show the game sent: ' + await text('#daily-list')));
  const listed = (await rows('#daily-list')).find((r) => r.mine);
  if (listed.name !== name || listed.score !== score) fail(`today's top ten shows ${JSON.stringify(listed)} for ${score}`);
  if (!(await rows('#board-list')).some((r) => r.mine)) fail('the game sent is not in the all-time list');
  const id = new URL(listed.watch, url).searchParams.get('replay').match(/\/api\/games\/(\d+)\/record$/)[1];
  const kept = await (await fetch(api(`games/${id}/record`))).text();
  writeFileSync(join(work, 'daily-sent.txt'), kept);
  writeFileSync(join(work, 'daily-end.json'), end + '\n');
  writeFileSync(join(work, 'daily-score.txt'), listed.score + '\n');
  console.log(`sent: "${said}"; today's top ten lists ${JSON.stringify(listed)}`);

  // --- the bests outlive a reload, and play as replays ---
  const record = await gameFile(page, '/tmp/game.txt');
  await page.goto(url);
  await started(page);
  await page.waitForFunction(() => !document.getElementById('board-open').hidden, { timeout: 20000 });
  await page.click('#board-open');
  await page.waitForFunction(() => !document.getElementById('bests').hidden, { timeout: 10000 })
    .catch(() => fail('after a reload the panel shows no personal bests'));
  for (const which of ['today', 'ever']) {
    const best = await text(`#best-${which} .score`);
    if (best !== `${score} points`) fail(`the best ${which} shows "${best}" for ${score}`);
  }
  const best = await page.evaluate(() => JSON.parse(localStorage.getItem('bramblejack-bests')).today);
  if (best.date !== day.date || best.score !== score || !record.startsWith(best.record)) {
    fail(`today's best kept is not today's game: ${JSON.stringify({ ...best, record: best.record.slice(0, 80) })}`);
  }
  // A lower game of the day after it leaves the bests as they were (the
  // stand-in's seed makes these keys score; a board's own seed may not).
  if (score > 0) {
    await Promise.all([page.waitForNavigation({ timeout: 30000 }), page.click('#daily-open')]);
    await started(page);
    await page.waitForFunction(() => window.Module.ticks > 300, { timeout: 60000 });
    await tap(page, 'Enter');
    await waitForEvent(page, 'start_room', 20000).catch(() => fail('Enter did not start the second game'));
    await page.keyboard.down('Escape');
    await waitForEvent(page, 'game_end', 20000).catch(() => fail('Esc did not end the second game'));
    await page.keyboard.up('Escape');
    const lower = JSON.parse((await eventLog(page)).split('\n').find((l) => l.includes('"demo":0') && l.includes('game_end')));
    if (lower.score >= score) fail(`the second game scored ${lower.score}, not less than ${score}`);
    await page.waitForFunction(() => !document.getElementById('board-send').hidden, { timeout: 20000 })
      .catch(() => fail('the page did not offer the second game'));
    const still = await page.evaluate(() => JSON.parse(localStorage.getItem('bramblejack-bests')));
    if (still.today.score !== score || still.ever.score !== score || still.today.record !== best.record) {
      fail(`a game of ${lower.score} points changed the bests of ${score}: today ${still.today.score}, ever ${still.ever.score}`);
    }
    console.log(`a second game of today, ${lower.score} points: the bests stay at ${score}`);
  } else {
    console.log("today's game scored nothing with these keys: no lower game to follow it");
  }
  await Promise.all([page.waitForNavigation({ timeout: 30000 }), page.click('#best-today .watch')]);
  await started(page);
  if (await page.$eval('#viewer', (e) => e.hidden)) fail('the best watched shows no viewer');
  if (await gameFile(page, '/tmp/replay.txt') !== best.record) fail('the best watched is not the best kept');
  await waitForEvent(page, 'game_end', 60000).catch(() => fail('the best watched did not end'));
  const watchedEnd = (await eventLog(page)).split('\n').find((l) => l.includes('"demo":0') && l.includes('game_end'));
  if (watchedEnd !== end) fail(`the best watched ends ${watchedEnd}; played, it ended ${end}`);
  console.log(`bests after a reload: today's and any game's ${score} points; watched, it ends as played`);

  // --- a board without a daily game: no "Today's game" ---
  const bare = await browser.newPage();
  await bare.setBypassServiceWorker(true);
  await bare.setRequestInterception(true);
  bare.on('request', (request) => (new URL(request.url()).pathname.startsWith('/api/daily')
    ? request.respond({ status: 404, contentType: 'application/json', body: '{"error":"not found"}' })
    : request.continue()));
  await bare.goto(url);
  await started(bare);
  await bare.waitForFunction(() => !document.getElementById('board-open').hidden, { timeout: 20000 });
  await sleep(1000);
  if (await bare.$eval('#daily-open', (e) => !e.hidden)) fail('"Today\'s game" shows with a board that has none');
  console.log('a board without a daily game: the shared top ten, and no "Today\'s game"');

  if (errors.length > 0) fail('errors on the page: ' + errors.join('; '));
} finally {
  await browser.close();
  board.kill();
}
console.log("today's game plays");
