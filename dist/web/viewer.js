// The replay viewer: while the page plays a replay (Watch, a dropped file,
// ?replay=, a personal best) it shows pause and play, the speeds, the game's
// progress with its rounds marked, ten seconds back and forward, and a link
// to the moment shown. The game's clock takes the pace from Module.speed and
// runs as fast as it can while Module.runTo is ahead of it (page.cpp); going
// back starts the page again with the replay, run fast to the earlier tick:
// the game is the headless-exact one, so it lands on the same frame.
// The address takes speed=N and at=TICK (run there, then held).
'use strict';

window.viewer = (function () {
  const $ = (id) => document.getElementById(id);
  const TICKS_PER_SECOND = 70;
  const STEP = 10 * TICKS_PER_SECOND;
  const SPEEDS = [0.5, 1, 2, 4, 8];
  const LOG = '/tmp/run.log';
  // Kept over the reload that takes the viewer back: the replay's text when
  // it has no address, whether it was playing, the rounds already seen.
  const RESUME = 'bramblejack-viewer-resume';
  const MARKS = 'bramblejack-viewer-marks';
  const LOOK_EVERY = 10;

  const strip = $('viewer');
  const params = new URLSearchParams(location.search);

  let on = false;
  let page = { hold() {}, again() {} };
  let source = null;      // { url } or { text }
  let end = 0;            // the tick of the record's last event
  let ticks = 0;
  let paused = false;
  let logAt = 0;
  let pending = '';
  let marks = [];         // [tick, label] of each round's start seen
  let startedAt = 0;      // the page's clock when the game was ready to run
  let reachedAt = 0;      // and when it last came to the tick it ran to

  const speedOf = (text) => {
    const n = Number(text);
    return SPEEDS.includes(n) ? n : 1;
  };

  const clock = (tick) => {
    const s = Math.floor(Math.max(0, tick) / TICKS_PER_SECOND);
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  };

  // The last tick any line of the record acts at.
  function lastTick(text) {
    let last = 0;
    for (const m of text.matchAll(/^[ \t]*(\d+)[ \t]/gm)) last = Math.max(last, Number(m[1]));
    return last;
  }

  // --- the game's clock -----------------------------------------------------

  const rushing = () => window.Module.runTo > ticks;
  const holds = () => on && paused && !rushing();

  function setSpeed(speed) {
    window.Module.speed = speed;
    $('viewer-speed').value = String(speed);
    show();
  }

  function setPaused(p) {
    paused = p;
    $('viewer-play').textContent = paused ? '\u25b6' : '\u275a\u275a';
    $('viewer-play').setAttribute('aria-label', paused ? 'Play' : 'Pause');
    page.hold();
    show();
  }

  // Forward: the game runs there fast and plays on (or holds, when paused).
  // Back: the page starts again with the replay and runs to the tick.
  function seek(tick) {
    tick = Math.max(0, Math.round(tick));
    if (tick > ticks) {
      window.Module.runTo = tick;
      page.hold();
      show();
      return;
    }
    if (tick === ticks) return;
    const next = new URLSearchParams();
    if (source.url) next.set('replay', source.url);
    next.set('at', String(tick));
    if (window.Module.speed !== 1) next.set('speed', String(window.Module.speed));
    sessionStorage.setItem(RESUME, JSON.stringify({ text: source.text, play: !paused, marks }));
    location.href = location.pathname + '?' + next.toString();
  }

  // --- the rounds, from the game's own log -------------------------------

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

  function readLog() {
    let added = false;
    for (const line of newLines()) {
      if (!line.includes('"start_room"')) continue;
      let e;
      try {
        e = JSON.parse(line);
      } catch (err) {
        continue;
      }
      if (!Number.isSafeInteger(e.tick) || marks.some((m) => m[0] === e.tick)) continue;
      marks.push([e.tick, `Stage ${e.stage + 1}, round ${e.round + 1}`]);
      added = true;
    }
    if (added) drawMarks();
  }

  function drawMarks() {
    const bar = $('viewer-marks');
    bar.textContent = '';
    const span = Math.max(end, ticks, 1);
    for (const [tick, label] of marks) {
      const m = document.createElement('span');
      m.className = 'mark';
      m.title = label + ' (' + clock(tick) + ')';
      m.dataset.tick = String(tick);
      bar.appendChild(m);
      // CSSOM, not a style attribute: the page's policy allows only its own styles.
      m.style.left = Math.min(100, (100 * tick) / span) + '%';
    }
  }

  // --- what it shows --------------------------------------------------------

  let shownAt = -1;
  function show() {
    const span = Math.max(end, ticks, 1);
    $('viewer-done').style.width = Math.min(100, (100 * ticks) / span) + '%';
    const target = rushing() ? ' \u2192 ' + clock(window.Module.runTo) : '';
    // Past the record's last key the game goes on: the time so far is the whole then.
    $('viewer-time').textContent = clock(ticks) + ' / ' + clock(span) + target;
    $('viewer-time').title = 'tick ' + ticks;
    $('viewer-bar').setAttribute('aria-valuenow', String(ticks));
    shownAt = ticks;
  }

  function onTick(tick) {
    if (!on) return;
    ticks = tick;
    if (window.Module.runTo && tick >= window.Module.runTo) {
      window.Module.runTo = 0;
      reachedAt = performance.now();
      page.hold();
    }
    if (tick % LOOK_EVERY === 0 && !rushing()) readLog();
    if (Math.abs(tick - shownAt) >= 7 || !rushing()) show();
  }

  // --- the link to this moment ----------------------------------------------

  async function link() {
    const said = $('viewer-said');
    if (!source.url) {
      said.textContent = 'This replay is a file on this device: download it to pass it on.';
      return;
    }
    const to = new URL(location.pathname, location.href);
    to.searchParams.set('replay', new URL(source.url, location.href).href);
    to.searchParams.set('at', String(ticks));
    const address = to.href;
    const phone = document.documentElement.classList.contains('touch');
    if (phone && navigator.share) {
      try {
        await navigator.share({ title: 'Bramblejack at ' + clock(ticks), url: address });
        return;
      } catch (e) {
        if (e && e.name === 'AbortError') return;
      }
    }
    $('viewer-link').value = address;
    $('viewer-link').hidden = false;
    try {
      await navigator.clipboard.writeText(address);
      said.textContent = 'Copied:';
    } catch (e) {
      said.textContent = 'The link:';
      $('viewer-link').select();
    }
  }

  // --- keys: the viewer's own; none reaches the game while it watches ----

  const KEYS = {
    ' ': () => setPaused(!paused),
    k: () => setPaused(!paused),
    ArrowLeft: () => seek(ticks - STEP),
    j: () => seek(ticks - STEP),
    ArrowRight: () => seek(ticks + STEP),
    l: () => seek(ticks + STEP),
    ArrowUp: () => setSpeed(SPEEDS[Math.min(SPEEDS.length - 1, SPEEDS.indexOf(window.Module.speed) + 1)]),
    ArrowDown: () => setSpeed(SPEEDS[Math.max(0, SPEEDS.indexOf(window.Module.speed) - 1)]),
    Home: () => seek(0),
    End: () => seek(end),
  };

  // Called for every key the page sees while watching; says whether it took it.
  function key(e) {
    if (!on) return false;
    if (e.target instanceof Element && e.target.closest('input, select, form')) return false;
    if (e.type === 'keydown' && !e.repeat && !e.ctrlKey && !e.metaKey && !e.altKey) {
      const act = KEYS[e.key.length === 1 ? e.key.toLowerCase() : e.key];
      if (act) {
        e.preventDefault();
        act();
      }
    }
    return true;
  }

  function wire() {
    $('viewer-play').addEventListener('click', () => setPaused(!paused));
    $('viewer-back').addEventListener('click', () => seek(ticks - STEP));
    $('viewer-forward').addEventListener('click', () => seek(ticks + STEP));
    $('viewer-speed').addEventListener('change', (e) => setSpeed(speedOf(e.target.value)));
    $('viewer-share').addEventListener('click', link);
    $('viewer-leave').addEventListener('click', () => page.again());
    const bar = $('viewer-bar');
    bar.addEventListener('click', (e) => {
      const r = bar.getBoundingClientRect();
      seek(((e.clientX - r.left) / r.width) * Math.max(end, ticks, 1));
    });
    // The buttons give the keys back to the page's handler, never to the game.
    strip.addEventListener('click', () => { if (document.activeElement !== $('viewer-link')) strip.focus(); });
  }

  // A replay to start again with after a seek back, if this load is one.
  function resumed() {
    const kept = sessionStorage.getItem(RESUME);
    sessionStorage.removeItem(RESUME);
    if (kept === null) return null;
    try {
      return JSON.parse(kept);
    } catch (e) {
      return null;
    }
  }
  const resume = resumed();

  return {
    // The text of a replay kept over a seek back, when it has no address.
    keptText: () => (resume && typeof resume.text === 'string' ? resume.text : null),
    // options: text (the record), url (its address, if any), hold (the page's
    // hold, asked again when pausing), again (the page without the replay).
    start(options) {
      on = true;
      startedAt = performance.now();
      page = options;
      source = { url: options.url || null, text: options.url ? undefined : options.text };
      end = lastTick(options.text);
      const at = Number.parseInt(params.get('at'), 10);
      window.Module.speed = speedOf(params.get('speed'));
      // Past the record the game only idles: an address may go ten minutes past its end.
      window.Module.runTo = Number.isSafeInteger(at) && at > 0 ? Math.min(at, end + 600 * TICKS_PER_SECOND) : 0;
      if (resume && Array.isArray(resume.marks)) {
        marks = resume.marks.filter((m) => Array.isArray(m) && Number.isSafeInteger(m[0]) && m[0] <= end + 1e6)
          .map((m) => [m[0], String(m[1])]);
      }
      // Held at the tick asked for, unless it was playing when it went back.
      paused = window.Module.runTo > 0 && !(resume && resume.play);
      document.documentElement.classList.add('watching');
      strip.hidden = false;
      wire();
      setSpeed(window.Module.speed);
      setPaused(paused);
      drawMarks();
      $('viewer-bar').setAttribute('aria-valuemax', String(end));
    },
    onTick,
    holds,
    key,
    seek,
    // For whoever measures the page: the viewer's state.
    state: () => ({ ticks, end, paused, speed: window.Module.speed, runTo: window.Module.runTo || 0, marks,
                    startedAt, reachedAt }),
  };
})();
