// The page around the game: its command line and files, the sound hint,
// fullscreen, replays in and out, and the exit text when it quits.
'use strict';

(function () {
  const SAVE = '/save';              // high.scr and scripts.qrv, kept in IndexedDB
  const RECORD = '/tmp/game.txt';    // this game's keys, as it is played
  const REPLAY = '/tmp/replay.txt';  // a replay to watch
  const DROPPED = 'bramblejack-dropped-replay';

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const said = [];

  // A replay comes dropped on the page (kept over the reload that starts
  // it) or named in the address.
  const params = new URLSearchParams(location.search);
  const dropped = sessionStorage.getItem(DROPPED);
  sessionStorage.removeItem(DROPPED);
  const replayUrl = params.get('replay');

  const LOG = '/tmp/run.log';        // the game's events, for whoever looks
  const args = ['--data', '/game/data.mbx', '--record', RECORD, '--log', LOG];
  if (dropped !== null || replayUrl) args.push('--input', REPLAY);

  function status(text) { $('status').textContent = text; }
  // What the bar says once the game runs, in place of "Loading…".
  let note = '';

  // The browser's storage is written back after every save the game makes.
  function store() {
    FS.syncfs(false, (err) => { if (err) console.warn('Saving to the browser failed:', err); });
  }

  function loadReplay() {
    if (dropped !== null) {
      FS.writeFile(REPLAY, dropped);
      return;
    }
    if (!replayUrl) return;
    addRunDependency('replay');
    fetch(replayUrl)
      .then((r) => {
        if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
        return r.text();
      })
      .then((text) => FS.writeFile(REPLAY, text))
      .catch((e) => {
        note = 'The replay could not be fetched (' + e.message + '): a new game instead.';
        args.splice(args.indexOf('--input'), 2);
      })
      .finally(() => removeRunDependency('replay'));
  }

  window.Module = {
    canvas,
    arguments: args,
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
      status(note);
      $('save').hidden = false;
      canvas.focus();
    },
    onFileSaved: store,
    onExit() { gameOver(); },
    onAbort(what) { gameOver('The game stopped: ' + what); },
  };

  function gameOver(extra) {
    const text = said.join('\n').replace(/\x1b\[[0-9;]*[A-Za-z]/g, '');
    $('exit').textContent = extra ? text + '\n' + extra : text;
    $('over').hidden = false;
    $('again').focus();
  }

  $('again').addEventListener('click', () => { location.href = location.pathname; });

  // Until the first key or click the browser keeps the sound off.
  function soundOn() {
    const sdl = window.Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running') sdl.audioContext.resume();
    $('hint').hidden = true;
  }
  for (const what of ['keydown', 'mousedown', 'touchstart']) {
    window.addEventListener(what, soundOn, { capture: true, once: true });
  }

  // Keys the game uses must not scroll the page or leave it.
  const pageKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' ', 'Backspace',
                            'PageUp', 'PageDown', 'Home', 'End', 'Tab', 'F1', 'F3', 'F10']);
  window.addEventListener('keydown', (e) => {
    if (!$('over').hidden) return;
    if (pageKeys.has(e.key)) e.preventDefault();
  }, { capture: true });
  canvas.addEventListener('mousedown', () => canvas.focus());

  $('full').addEventListener('click', () => {
    const stage = $('stage');
    if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    canvas.focus();
  });

  $('save').addEventListener('click', (e) => {
    e.preventDefault();
    let text;
    try {
      text = FS.readFile(RECORD, { encoding: 'utf8' });
    } catch (err) {
      status('No replay yet.');
      return;
    }
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    a.download = 'bramblejack-replay.txt';
    document.body.appendChild(a);
    a.click();
    a.remove();
    canvas.focus();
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
})();
