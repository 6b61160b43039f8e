// fsync on the player's files (IndexedDB) in the page: the game sleeps
// until the browser has written them, as emscripten's own does, but is
// woken through callUserCallback, so that a game that quits before it next
// waits ends quietly (its exit status caught there) rather than throwing
// out of IndexedDB's callback as an uncaught exception.
mergeInto(LibraryManager.library, {
  fd_sync__sig: 'ii',
  fd_sync__deps: ['$callUserCallback'],
  fd_sync: function (fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    return Asyncify.handleSleep(function (wakeUp) {
      var mount = stream.node.mount;
      if (!mount.type.syncfs) {
        wakeUp(0);
        return;
      }
      mount.type.syncfs(mount, false, function (err) {
        callUserCallback(function () { wakeUp(err ? 29 /* EIO */ : 0); });
      });
    });
  },
});
