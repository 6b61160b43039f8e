// The shared top ten: a board (bramblejack-board) that plays every record it
// is sent with the native game and keeps the best. After the first game of
// this visit (not the title's demo, not a replay being watched) the page
// offers to send that game's record, under the name typed into the game's
// own prompt or, when there was none, one asked for here. The board's list
// shows beside the picture (over the page on a small screen or a phone),
// and any of its games can be watched through ?replay=.
// Today's game: the board draws a seed for each UTC day; "Today's game"
// starts a game from it, the panel lists that day's own top ten, and the
// game, once played, is offered to it (sent the same way). The player's own
// bests (today's game's and any game's) are kept in the browser with their
// records, to watch or download.
// The board's address is the page's <meta name="bramblejack-board">, empty
// for the page's own origin. When no board answers, none of this shows.
'use strict';

window.board = (function () {
  const $ = (id) => document.getElementById(id);
  const root = document.documentElement;
  const RECORD = '/tmp/game.txt';
  const LOG = '/tmp/run.log';
  // How often the game's event log is looked at, in ticks: a game's end can
  // wait a seventh of a second to be seen.
  const LOOK_EVERY = 10;
  // The name prompt opens within a few ticks of the game's end, when the
  // score enters the game's top ten: the offer waits this long for it.
  const PROMPT_WAIT = 35;
  // The panel lies beside the picture when that leaves the picture at least
  // twice its size; otherwise it lies over the page, which then holds the game.
  const BESIDE_MIN_WIDTH = 640;
  const PANEL_EM = 19;  // its width beside the picture, as in shell.html

  const panel = $('board');
  const opener = $('board-open');
  const form = $('board-send');
  const nameField = $('board-name');
  const submit = $('board-submit');
  const list = $('board-list');

  const setting = (document.querySelector('meta[name="bramblejack-board"]') || {}).content || '';
  const base = new URL(setting || '/', location.href);
  if (!base.pathname.endsWith('/')) base.pathname += '/';
  const api = (path) => new URL('api/' + path, base).href;

  let page = { hold() {}, canvas: $('canvas') };
  let answered = false;   // the board has answered once: it is there
  let beside = false;     // where the panel lies when open
  let over = false;       // it is open over the page, which holds the game
  let sentId = null;      // the entry this visit's game made
  let day = null;         // the board's today: { date, seed, ends }
  let playing = null;     // the day this visit's game is of, if it is today's
  const DAILY = 'bramblejack-daily';
  const BESTS = 'bramblejack-bests';

  // --- where the panel goes -------------------------------------------------

  // Beside the picture the game keeps its keys and plays on; over the page it
  // is held, as under the menu.
  const covers = () => over;

  const fitsBeside = () => !root.classList.contains('touch') &&
    window.innerWidth - parseFloat(getComputedStyle(root).fontSize) * PANEL_EM >= BESIDE_MIN_WIDTH;

  let narrowed = false;  // the picture has made room for the panel

  // Returns whether the picture's room changed.
  function place() {
    beside = fitsBeside();
    const narrow = !panel.hidden && beside;
    root.classList.toggle('board-beside', narrow);
    root.classList.toggle('board-over', !panel.hidden && !beside);
    if (over !== (!panel.hidden && !beside)) {
      over = !over;
      page.hold();
    }
    const changed = narrow !== narrowed;
    narrowed = narrow;
    return changed;
  }

  // The game hears of a new size only when the panel takes room from the
  // picture or gives it back: a held game would not draw again over a
  // cleared canvas.
  function toggle(show) {
    panel.hidden = !show;
    opener.setAttribute('aria-expanded', String(show));
    if (place()) window.touch.relayout();
  }

  function open() {
    if (!answered) return;
    opener.classList.remove('offer');
    toggle(true);
    refresh();
  }

  function close() {
    if (panel.hidden) return;
    toggle(false);
    page.canvas.focus();
  }

  // Anything typed into the name goes to the field, never to the game (and
  // the page's own key handling leaves it be).
  for (const type of ['keydown', 'keypress', 'keyup']) {
    window.addEventListener(type, (e) => {
      if (e.target instanceof Node && form.contains(e.target)) e.stopPropagation();
    }, true);
  }

  // --- the list ---------------------------------------------------------------

  function say(text) { $('board-said').textContent = text; }

  const ordinal = (n) => {
    const tens = n % 100;
    const unit = n % 10;
    return n + (tens >= 11 && tens <= 13 ? 'th' : unit === 1 ? 'st' : unit === 2 ? 'nd' : unit === 3 ? 'rd' : 'th');
  };

  // The page again, with the entry's record to play.
  const watchHref = (id) => location.pathname + '?replay=' + encodeURIComponent(api('games/' + id + '/record'));

  function cell(row, text, className) {
    const td = document.createElement('td');
    td.textContent = text;
    if (className) td.className = className;
    row.appendChild(td);
    return td;
  }

  // Names are whatever players typed: text, never markup.
  function show(top, into = list, empty = $('board-empty')) {
    into.textContent = '';
    for (const e of top) {
      if (!e || !Number.isSafeInteger(e.id)) continue;
      const row = document.createElement('tr');
      if (e.id === sentId) row.className = 'mine';
      if (typeof e.date === 'string') row.title = e.date.replace('T', ' ').replace('Z', ' UTC');
      cell(row, e.place + '.', 'place');
      cell(row, String(e.name), 'name');
      cell(row, String(e.score), 'score');
      cell(row, e.finished ? '\u263b' : '', 'finished').title = e.finished ? 'played to the end' : '';
      const watch = document.createElement('a');
      watch.className = 'button';
      watch.href = watchHref(e.id);
      watch.textContent = 'Watch';
      cell(row, '').appendChild(watch);
      into.appendChild(row);
    }
    empty.hidden = into.childElementCount > 0;
  }

  async function ask(path) {
    const answer = await fetch(api(path), { cache: 'no-store' });
    if (!answer.ok) throw new Error(answer.status + ' ' + answer.statusText);
    return answer.json();
  }

  async function top(path = 'top?n=10') {
    const entries = await ask(path);
    if (!Array.isArray(entries)) throw new Error('not a list');
    return entries;
  }

  const isDate = (text) => typeof text === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(text);
  const isDay = (d) => d && isDate(d.date) && Number.isSafeInteger(d.seed) && d.seed >= 0 &&
    d.seed <= 0xffffffff && typeof d.ends === 'string' && !Number.isNaN(Date.parse(d.ends));

  // The board's today, or null when it has no daily game.
  async function today() {
    try {
      const d = await ask('daily');
      return isDay(d) ? { date: d.date, seed: d.seed, ends: d.ends } : null;
    } catch (e) {
      return null;
    }
  }

  // The day shown in the panel: the one this visit's game is of, else today.
  const shownDay = () => playing || day;

  function timeLeft() {
    const d = shownDay();
    if (!d) return;
    const left = Date.parse(d.ends) - Date.now();
    const h = Math.floor(left / 3600000);
    const m = Math.floor((left % 3600000) / 60000);
    $('daily-left').textContent = left <= 0 ? `${d.date}: the day is over.` :
      `${d.date}: ends in ` + (h > 0 ? `${h} h ${m} min` : m > 0 ? `${m} min` : 'less than a minute') + '.';
  }
  setInterval(() => { if (!panel.hidden) timeLeft(); }, 15000);

  async function refresh() {
    try {
      show(await top());
    } catch (e) {
      say('The shared top ten did not answer (' + e.message + ').');
    }
    showBests();
    // A new day may have begun while the page was open.
    if (!playing) day = (await today()) || day;
    const d = shownDay();
    $('daily').hidden = !d;
    if (!d) return;
    timeLeft();
    try {
      show(await top(`daily/${d.date}/top?n=10`), $('daily-list'), $('daily-empty'));
    } catch (e) {
      say('Today\'s top ten did not answer (' + e.message + ').');
    }
  }

  // Whether a board is there: the page shows it only then.
  async function look() {
    try {
      show(await top());
      answered = true;
      opener.hidden = false;
    } catch (e) {
      // No board: the page is the game alone.
    }
    if (answered) {
      day = await today();
      for (const id of ['daily-open', 'menu-daily']) $(id).hidden = !day;
    }
    return answered;
  }

  // "Today's game": the day's seed asked for now, the page started again
  // with it (the game takes it as it starts).
  async function playToday() {
    const d = await today();
    if (!d) {
      say('The board has no game of today.');
      return;
    }
    sessionStorage.setItem(DAILY, JSON.stringify(d));
    location.href = location.pathname;
  }
  for (const id of ['daily-open', 'menu-daily']) $(id).addEventListener('click', playToday);

  // The day this load plays, when "Today's game" started it.
  function todayAsked() {
    const kept = sessionStorage.getItem(DAILY);
    sessionStorage.removeItem(DAILY);
    try {
      const d = JSON.parse(kept);
      return isDay(d) ? d : null;
    } catch (e) {
      return null;
    }
  }

  // --- the player's own bests, in the browser ---------------------------------

  function bests() {
    try {
      const b = JSON.parse(localStorage.getItem(BESTS));
      return b && typeof b === 'object' ? b : {};
    } catch (e) {
      return {};
    }
  }
  const isBest = (b) => b && Number.isSafeInteger(b.score) && typeof b.record === 'string';

  // A game's end, kept when it beats the best of its kind. Today's is of the
  // day's game, on the day it is today's.
  function keepBest(score, record, when) {
    const b = bests();
    const entry = { score, record, when };
    let changed = false;
    if (!isBest(b.ever) || score > b.ever.score) {
      b.ever = entry;
      changed = true;
    }
    if (playing) {
      const t = b.today;
      if (!isBest(t) || t.date !== playing.date || score > t.score) {
        b.today = { ...entry, date: playing.date };
        changed = true;
      }
    }
    if (!changed) return;
    try {
      localStorage.setItem(BESTS, JSON.stringify(b));
    } catch (e) {
      console.warn('The browser would not keep the best:', e.message);
    }
  }

  function watchBest(which) {
    const b = bests()[which];
    if (!isBest(b)) return;
    // As a dropped replay: the page starts again with it (page.js).
    sessionStorage.setItem('bramblejack-dropped-replay', b.record);
    location.href = location.pathname;
  }

  function downloadBest(which) {
    const b = bests()[which];
    if (!isBest(b)) return;
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([b.record], { type: 'text/plain' }));
    a.download = `bramblejack-best-${which}-${b.score}.txt`;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  function showBests() {
    const b = bests();
    const d = shownDay();
    const today = isBest(b.today) && d && b.today.date === d.date ? b.today : null;
    let any = false;
    for (const [which, best, what] of [['today', today, 'Today\'s game'], ['ever', b.ever, 'Any game']]) {
      const row = $('best-' + which);
      row.hidden = !isBest(best);
      if (row.hidden) continue;
      any = true;
      row.querySelector('.what').textContent = what + ': ';
      row.querySelector('.score').textContent = `${best.score} points`;
      row.title = typeof best.when === 'string' ? best.when.replace('T', ' ').replace(/\.\d+Z$|Z$/, ' UTC') : '';
    }
    $('bests').hidden = !any;
  }
  for (const which of ['today', 'ever']) {
    $('best-' + which).querySelector('.watch').addEventListener('click', () => watchBest(which));
    $('best-' + which).querySelector('.save').addEventListener('click', () => downloadBest(which));
  }

  // --- the game to send -----------------------------------------------------

  let watching = true;    // until told otherwise, nothing is offered
  let done = false;       // the game is known (or there is none to send)
  let game = null;        // its game_end
  let name = '';          // from the game's own prompt
  let promptOpen = false;
  let logAt = 0;
  let pending = '';

  // The lines the game added to its event log since the last look.
  function newLines() {
    let size;
    try {
      size = FS.stat(LOG).size;
    } catch (e) {
      return [];
    }
    if (size <= logAt) return [];
    const bytes = new Uint8Array(size - logAt);
    const stream = FS.open(LOG, 'r');
    try {
      FS.read(stream, bytes, 0, bytes.length, logAt);
    } finally {
      FS.close(stream);
    }
    logAt = size;
    const lines = (pending + new TextDecoder().decode(bytes)).split('\n');
    pending = lines.pop();
    return lines;
  }

  // The board plays a record up to its first game that is not the demo: that
  // is the game this visit can send. The name prompt, when the score enters
  // the game's top ten, comes before the high_score line.
  function readLog() {
    for (const line of newLines()) {
      let e;
      try {
        e = JSON.parse(line);
      } catch (err) {
        continue;
      }
      if (game === null && e.event === 'game_end' && e.demo === 0) game = e;
      else if (game !== null && e.event === 'high_score' && typeof e.name === 'string') name = e.name;
    }
  }

  const nameProblem = (text) => {
    if (text.length < 1 || text.length > 8) return 'A name has 1 to 8 characters.';
    if (!/^[\x20-\x7e]+$/.test(text)) return 'A name holds only the characters the game\'s prompt takes.';
    return '';
  };

  async function offer() {
    done = true;
    if (game.practice) {
      say('A practice game does not go on the shared top ten.');
      return;
    }
    try {
      keepBest(game.score, FS.readFile(RECORD, { encoding: 'utf8' }), new Date().toISOString());
    } catch (e) {
      // No record: nothing to keep.
    }
    // A board that was away when the page opened may be there now.
    if (!answered && !(await look())) return;
    const known = nameProblem(name) === '';
    $('board-game').textContent = (playing ? 'Your game of today: ' : 'Your game: ') + `${game.score} points` +
      (known ? `, as ${name}.` : '.');
    submit.textContent = playing ? 'Send to today\'s top ten' : 'Send to the shared top ten';
    $('board-name-row').hidden = known;
    nameField.value = '';
    form.hidden = false;
    say('');
    // Beside the picture the panel opens by itself; over the page it would
    // hold the game, so the bar's button only lights up.
    if (!panel.hidden) return;
    if (fitsBeside()) open();
    else opener.classList.add('offer');
  }

  function onTick(tick) {
    if (done || watching || tick % LOOK_EVERY !== 0) return;
    readLog();
    // Once the prompt (if any) has closed: the name is in the log by now.
    if (game !== null && !promptOpen && tick - game.tick >= PROMPT_WAIT) offer();
  }

  function onTextEntry(open) {
    promptOpen = open;
  }

  nameField.addEventListener('input', () => {
    const value = [...nameField.value].filter((c) => c >= ' ' && c <= '~').join('').slice(0, 8);
    if (value !== nameField.value) nameField.value = value;
  });

  async function send(as) {
    let record;
    try {
      record = FS.readFile(RECORD, { encoding: 'utf8' });
    } catch (e) {
      say('There is no record of the game to send.');
      return;
    }
    submit.disabled = true;
    say('Sending: the board plays the game through first…');
    let answer;
    let body = null;
    try {
      answer = await fetch(api('games?name=' + encodeURIComponent(as)), {
        method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: record, cache: 'no-store',
      });
      body = await answer.json().catch(() => null);
    } catch (e) {
      say('The shared top ten did not answer (' + e.message + '): try again.');
      submit.disabled = false;
      return;
    }
    if (answer.ok && body && Number.isSafeInteger(body.id)) {
      sentId = body.id;
      form.hidden = true;
      // The board says whether it counted for its day too: {date, place}
      // when it did, {date, refused} when the day had closed, nothing for a
      // game of no day's seed.
      const day = body.daily && typeof body.daily === 'object' ? body.daily : {};
      const why = typeof day.refused === 'string' && day.refused ? ` (${day.refused})` : '';
      const ofDay = !playing ? '' : Number.isSafeInteger(day.place) ?
        ` It is in today's top ten, ${ordinal(day.place)}.` : ' It did not count for today' + why + '.';
      say((body.existing ? 'That game was sent before: ' : 'Sent: ') +
          `${ordinal(body.place)} place with ${body.score} points.` + ofDay);
      refresh();
    } else {
      say('The board refused it: ' + (body && typeof body.error === 'string' ? body.error :
                                       answer.status + ' ' + answer.statusText));
      submit.disabled = false;
    }
  }

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const as = $('board-name-row').hidden ? name : nameField.value;
    const wrong = nameProblem(as);
    if (wrong) {
      say(wrong);
      nameField.focus();
      return;
    }
    if (beside) page.canvas.focus();
    send(as);
  });

  opener.addEventListener('click', () => {
    if (panel.hidden) open();
    else close();
    // Over the page the panel has the keys; beside the picture the game keeps them.
    if (over) $('board-close').focus();
    else page.canvas.focus();
  });
  $('board-close').addEventListener('click', close);
  panel.addEventListener('click', (e) => { if (e.target === panel) close(); });
  // Beside the picture a click on the list leaves the keys to the game.
  panel.addEventListener('click', (e) => {
    if (beside && e.target instanceof Element && !e.target.closest('#board-send, a')) page.canvas.focus();
  });

  window.touch.beforeLayout(place);

  return {
    // watching: the page plays a replay, not the player's game. hold: the
    // page's own hold, asked again when the panel comes over the game.
    start(options) {
      watching = options.watching;
      page = options;
      playing = options.daily || null;
      look();
    },
    // The day "Today's game" asked for, once, as the page starts.
    today: (() => {
      const asked = todayAsked();
      return () => asked;
    })(),
    onTick,
    onTextEntry,
    covers,
    close,
  };
})();
