// The page around the game: its command line and files, the sound hint,
// fullscreen, replays in and out, the menu with the top ten's file, the
// game held while nobody can see it, the service worker that keeps the site
// for offline play, the screen kept awake while a game is played or
// watched, and the exit text when the game quits. The shared top ten,
// today's game and the player's bests are board.js's; the controls of a
// replay being watched are viewer.js's.
'use strict';

(function () {
  const SAVE = '/save';              // high.scr and scripts.qrv, kept in IndexedDB
  const SCORES = SAVE + '/high.scr';
  const RECORD = '/tmp/game.txt';    // this game's keys, as it is played
  const REPLAY = '/tmp/replay.txt';  // a replay to watch
  const DROPPED = 'bramblejack-dropped-replay';

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const said = [];
  const touch = window.touch;
  const board = window.board;
  const viewer = window.viewer;

  // The build this page belongs to: each of its files is asked for by it,
  // so the service worker never hands it another build's.
  const build = (document.querySelector('meta[name="bramblejack-build"]') || {}).content || '';

  // A replay comes dropped on the page or chosen from the player's bests
  // (kept over the reload that starts it), named in the address, or kept by
  // the viewer over its seek back.
  const params = new URLSearchParams(location.search);
  let dropped = sessionStorage.getItem(DROPPED);
  sessionStorage.removeItem(DROPPED);
  if (dropped === null) dropped = viewer.keptText();
  const replayUrl = params.get('replay');
  let replayText = '';

  // Today's game: the day's seed the board gave ("Today's game" keeps it
  // over the reload that starts the game).
  const daily = board.today();

  const LOG = '/tmp/run.log';        // the game's events, for whoever looks
  const args = ['--data', '/game/data.mbx', '--record', RECORD, '--log', LOG];
  if (dropped !== null || replayUrl) args.push('--input', REPLAY);
  else if (daily) args.push('--seed', String(daily.seed));

  function status(text) { $('status').textContent = text; }
  // What the bar says once the game runs, in place of "Loading…".
  let note = '';

  // The browser's storage is written back after every save the game makes;
  // once there is a top ten, the browser is asked to keep it for good.
  let keepAsked = false;
  function store(path) {
    FS.syncfs(false, (err) => { if (err) console.warn('Saving to the browser failed:', err); });
    if (!keepAsked && /high\.scr$/.test(path || '') && navigator.storage && navigator.storage.persist) {
      keepAsked = true;
      navigator.storage.persist().then((kept) => {
        if (!kept) console.info('The browser may clear the top ten when it runs short of space.');
      }, () => {});
    }
  }

  // Whether the replay plays a game (it has keys or a controller in it),
  // rather than only setting the time of day for the player's own.
  let watching = false;
  const playsAGame = (text) => /^[ \t]*\d+[ \t]/m.test(text);

  // A replay being watched hears no controller of the player's: the game
  // finds none (a record's own controller lines play on its virtual pad).
  function unplugControllers() {
    if (!watching) return;
    try {
      Object.defineProperty(navigator, 'getGamepads', { configurable: true, value: () => [] });
    } catch (e) {
      console.warn('A controller may reach the replay:', e.message);
    }
  }

  function loadReplay() {
    if (dropped !== null) {
      FS.writeFile(REPLAY, dropped);
      watching = playsAGame(dropped);
      replayText = dropped;
      unplugControllers();
      return;
    }
    if (!replayUrl) return;
    addRunDependency('replay');
    fetch(replayUrl)
      .then((r) => {
        if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
        return r.text();
      })
      .then((text) => {
        FS.writeFile(REPLAY, text);
        watching = playsAGame(text);
        replayText = text;
        unplugControllers();
      })
      .catch((e) => {
        note = 'The replay could not be fetched (' + e.message + '): a new game instead.';
        args.splice(args.indexOf('--input'), 2);
      })
      .finally(() => removeRunDependency('replay'));
  }

  window.Module = {
    canvas,
    arguments: args,
    locateFile(path, prefix) { return prefix + path + (build ? '?v=' + build : ''); },
    print(text) { said.push(text); console.log(text); },
    printErr(text) { console.warn(text); },
    preRun: [function () {
      FS.mkdir(SAVE);
      FS.mount(IDBFS, {}, SAVE);
      FS.chdir(SAVE);
      addRunDependency('storage');
      FS.syncfs(true, (err) => {
        if (err) console.warn('The browser storage could not be read:', err);
        removeRunDependency('storage');
      });
      loadReplay();
    }],
    onRuntimeInitialized() {
      keepOffline();
      status(note);
      $('save').hidden = false;
      canvas.focus();
      board.start({ watching, hold, canvas, daily: dropped === null && !replayUrl ? daily : null });
      if (watching) {
        viewer.start({ text: replayText, url: dropped === null ? replayUrl : null, hold,
                       again() { location.href = location.pathname; } });
      }
    },
    onFileSaved: store,
    onTick(tick) {
      touch.onTick(tick);
      board.onTick(tick);
      if (tick % 10 === 0) readLog();
      viewer.onTick(tick);
    },
    onTextEntry(open, maxLength) {
      touch.onTextEntry(open, maxLength);
      board.onTextEntry(open);
    },
    onExit() { gameOver(); },
    onAbort(what) { gameOver('The game stopped: ' + what); },
  };

  function gameOver(extra) {
    ended = true;
    keepAwake();
    const text = said.join('\n').replace(/\x1b\[[0-9;]*[A-Za-z]/g, '');
    $('exit').textContent = extra ? text + '\n' + extra : text;
    $('over').hidden = false;
    $('again').focus();
  }

  $('again').addEventListener('click', () => { location.href = location.pathname; });

  // Until the first key, click or touch the browser keeps the sound off.
  const audio = () => window.Module.SDL2 && window.Module.SDL2.audioContext;
  function soundOn() {
    const ctx = audio();
    if (ctx && ctx.state !== 'running' && !window.Module.held) ctx.resume();
    $('hint').hidden = true;
  }
  // The events that let a page start its sound; a click or a lifted finger
  // rather than a press, so that the bar is whole until the button under
  // the pointer has its click.
  for (const what of ['keydown', 'click', 'touchend']) {
    window.addEventListener(what, soundOn, { capture: true, once: true });
  }

  // The page holds the game while its tab is hidden and while its menu (or
  // the shared top ten, over the page) is open: no tick passes, and the
  // sound stops. It is the page's hold, not
  // the game's Pause key, so nothing of it enters the record.
  const menu = $('menu');
  let soundHeld = false;
  function hold() {
    const held = document.hidden || !menu.hidden || board.covers() || viewer.holds();
    if (held === Boolean(window.Module.held)) return;
    window.Module.held = held;
    const ctx = audio();
    if (held) {
      touch.releaseAll();
      if (ctx && ctx.state === 'running') {
        soundHeld = true;
        ctx.suspend();
      }
    } else {
      const release = window.Module.release;
      window.Module.release = null;
      if (release) release();
      if (soundHeld && ctx) ctx.resume();
      soundHeld = false;
    }
    keepAwake();
  }
  document.addEventListener('visibilitychange', () => {
    hold();
    keepAwake();
  });

  // --- the screen kept awake --------------------------------------------

  // While a game is played (from its first room to its end, in the game's
  // event log) or a replay watched, the screen stays on, as it would not
  // for a game played with a controller alone; never while the page holds
  // the game or after it quits. The attract demo plays rooms too: a room
  // counts as a game only when the player has touched a key, the screen
  // or a controller since the last game ended.
  let ended = false;
  let playing = false;
  let touched = false;
  let lock = null;
  let asking = false;
  for (const what of ['keydown', 'pointerdown', 'touchstart']) {
    window.addEventListener(what, () => { touched = true; }, { capture: true });
  }
  // A controller gives no events: its readings carry the time of their
  // last change.
  const padStamp = () => Math.max(0, ...Array.from(navigator.getGamepads ? navigator.getGamepads() : [])
    .filter((p) => p && p.connected).map((p) => p.timestamp || 0));
  let padStampAtEnd = 0;
  function awakeWanted() {
    return (watching || playing) && !ended && !document.hidden && !window.Module.held;
  }
  async function keepAwake() {
    if (!navigator.wakeLock) return;
    if (!awakeWanted()) {
      if (lock) {
        const l = lock;
        lock = null;
        l.release().catch(() => {});
      }
      return;
    }
    if (lock || asking) return;
    asking = true;
    try {
      const l = await navigator.wakeLock.request('screen');
      // The browser lets go by itself when the tab is hidden.
      l.addEventListener('release', () => { if (lock === l) lock = null; });
      lock = l;
    } catch (e) {
      // Refused (a hidden tab, a battery saver): asked again at the next change.
    }
    asking = false;
    // Things changed while it was asked: let go again.
    if (!awakeWanted() && lock) keepAwake();
  }

  let logAt = 0;
  let logRest = '';
  function readLog() {
    let size;
    try {
      size = FS.stat(LOG).size;
    } catch (e) {
      return;
    }
    if (size <= logAt) return;
    const bytes = new Uint8Array(size - logAt);
    const stream = FS.open(LOG, 'r');
    try {
      FS.read(stream, bytes, 0, bytes.length, logAt);
    } finally {
      FS.close(stream);
    }
    logAt = size;
    const lines = (logRest + new TextDecoder().decode(bytes)).split('\n');
    logRest = lines.pop();
    for (const line of lines) {
      if (line.includes('"event":"start_room"') && (touched || watching || padStamp() > padStampAtEnd)) {
        playing = true;
      } else if (line.includes('"event":"game_end"')) {
        playing = false;
        touched = false;
        padStampAtEnd = padStamp();
      }
    }
    keepAwake();
  }

  // Keys the game uses must not scroll the page or leave it; while the menu
  // (or the shared top ten over the page) is open they are its own, and in
  // the page's own fields they are the field's.
  const pageKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' ', 'Backspace',
                            'PageUp', 'PageDown', 'Home', 'End', 'Tab', 'F1', 'F3', 'F10']);
  for (const type of ['keydown', 'keyup']) {
    window.addEventListener(type, (e) => {
      if (!menu.hidden || board.covers()) {
        if (type === 'keydown' && e.key === 'Escape') {
          if (!menu.hidden) closeMenu();
          else board.close();
        }
        e.stopPropagation();
        return;
      }
      // A replay being watched hears no key of the player's: the viewer's
      // own are its controls.
      if (viewer.key(e)) {
        e.stopPropagation();
        return;
      }
      if (type === 'keydown' && $('over').hidden && pageKeys.has(e.key) &&
          !(e.target instanceof Element && e.target.closest('input, form'))) {
        e.preventDefault();
      }
    }, { capture: true });
  }
  canvas.addEventListener('mousedown', () => canvas.focus());

  function fullscreen() {
    // On a touch screen the controls go full screen with the game.
    const what = touch.shown() ? document.documentElement : $('stage');
    if (what.requestFullscreen) {
      what.requestFullscreen().then(() => {
        if (touch.shown() && screen.orientation && screen.orientation.lock) {
          screen.orientation.lock('landscape').catch(() => {});
        }
      }, () => {});
    }
  }
  $('full').addEventListener('click', () => {
    fullscreen();
    canvas.focus();
  });
  // Safari on an iPhone has no Fullscreen API: a page added to the home
  // screen opens full screen, so that is what the control says instead.
  if (!document.fullscreenEnabled || typeof $('stage').requestFullscreen !== 'function') {
    for (const id of ['full', 'menu-full']) {
      const note = document.createElement('small');
      note.id = id;
      note.className = $(id).className + ' no-full';
      note.textContent = 'For full screen: Share, then "Add to Home Screen", and play from there.';
      $(id).replaceWith(note);
    }
  }

  // --- the menu ---------------------------------------------------------

  function tell(text) { $('said').textContent = text; }
  function openMenu() {
    tell('');
    menu.hidden = false;
    hold();
    $('close-menu').focus();
  }
  function closeMenu() {
    menu.hidden = true;
    hold();
    canvas.focus();
  }
  $('open-menu').addEventListener('click', openMenu);
  $('close-menu').addEventListener('click', closeMenu);
  menu.addEventListener('click', (e) => { if (e.target === menu) closeMenu(); });
  $('menu-full').addEventListener('click', () => {
    if (!document.fullscreenEnabled) return;
    closeMenu();
    fullscreen();
  });

  function download(bytes, name, type) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  function saveReplay(e) {
    e.preventDefault();
    let text;
    try {
      text = FS.readFile(RECORD, { encoding: 'utf8' });
    } catch (err) {
      status('No replay yet.');
      tell('No replay yet.');
      return;
    }
    download(text, 'bramblejack-replay.txt', 'text/plain');
    if (menu.hidden) canvas.focus();
  }
  $('save').addEventListener('click', saveReplay);
  $('menu-save').addEventListener('click', saveReplay);

  $('scores-out').addEventListener('click', () => {
    try {
      download(FS.readFile(SCORES), 'high.scr', 'application/octet-stream');
    } catch (err) {
      tell('There is no top ten yet.');
    }
  });

  // What makes a file a top ten: ten entries of 14 bytes, each a name the
  // game's prompt could have taken (printable, at most 8, ended by a 0), a
  // score no higher than the one above it, and a finished flag of 0 or 1.
  function notATopTen(bytes) {
    if (bytes.length !== 140) return `it is ${bytes.length} bytes long, not 140`;
    let above = Infinity;
    for (let i = 0; i < 10; ++i) {
      const e = bytes.subarray(14 * i, 14 * i + 14);
      const end = e.indexOf(0);
      if (end < 0 || end > 8) return `name ${i + 1} has no end`;
      for (let j = 0; j < end; ++j) {
        if (e[j] < 32 || e[j] > 126) return `name ${i + 1} holds a character no one can type`;
      }
      const score = (e[9] | (e[10] << 8) | (e[11] << 16) | (e[12] << 24)) >>> 0;
      if (score > above) return `score ${i + 1} is higher than the one above it`;
      if (e[13] > 1) return `entry ${i + 1} is neither finished nor unfinished`;
      above = score;
    }
    return '';
  }

  $('scores-in').addEventListener('click', () => $('scores-file').click());
  $('scores-file').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    const wrong = notATopTen(bytes);
    if (wrong) {
      tell(`"${file.name}" is not a top ten (${wrong}): the top ten stays as it was.`);
      return;
    }
    // The game reads its top ten as it starts: it starts again with this one.
    FS.writeFile(SCORES, bytes);
    FS.syncfs(false, (err) => {
      if (err) {
        tell('The browser would not keep the top ten: ' + err);
        return;
      }
      tell('Top ten loaded: the game starts again with it.');
      setTimeout(() => { location.href = location.pathname; }, 800);
    });
  });

  // A replay file dropped anywhere on the page: the page starts again with it.
  window.addEventListener('dragover', (e) => {
    e.preventDefault();
    $('drop').hidden = false;
  });
  window.addEventListener('dragleave', () => { $('drop').hidden = true; });
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    $('drop').hidden = true;
    const file = e.dataTransfer.files[0];
    if (!file) return;
    file.text().then((text) => {
      sessionStorage.setItem(DROPPED, text);
      location.href = location.pathname;
    });
  });

  // Once visited, the site is kept for offline play (and to install): the
  // worker that fetches it all again is asked for once the game runs, so
  // that on a slow link it does not share the line with the first visit.
  function keepOffline() {
    if ('serviceWorker' in navigator && build) {
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('No offline copy:', e.message));
    }
  }
})();
