// Runs inside the game's module before main(): the data folder on IndexedDB,
// and the page's side of saving and of the phone keyboard.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('data');
  FS.syncfs(true, function (err) {
    if (err) console.error('Merge Road: the saved data could not be read: ' + err);
    removeRunDependency('data');
  });
});

// After each save the files go to IndexedDB; a save while a sync runs waits
// for it and is covered by one more, so two syncs never run at once. The sync
// walks the whole folder: it runs when the page is idle, off the frame that
// saved (saves close together share one), and at once in a page being hidden,
// which may never run again.
(function () {
  var syncing = false, again = false, idle = null;
  function syncNow() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('Merge Road: saving to the browser failed: ' + err);
      if (again) { again = false; syncNow(); }
    });
  }
  function cancelIdle() {
    if (idle === null) return;
    (window.cancelIdleCallback || clearTimeout)(idle);
    idle = null;
  }
  Module.mrSyncData = function () {
    if (document.hidden) { cancelIdle(); syncNow(); return; }
    if (idle !== null) return;
    var run = function () { idle = null; syncNow(); };
    idle = window.requestIdleCallback ? requestIdleCallback(run, { timeout: 1000 }) : setTimeout(run, 0);
  };
  window.addEventListener('pagehide', function () {
    if (idle !== null) { cancelIdle(); syncNow(); }
  });
  Module.mrSyncPending = function () { return syncing || again || idle !== null; };
})();

// The game calls this when a text field gains ("text", "email", "password")
// or loses ("") the focus; the page's hidden input stands in for it.
Module.mrTextFocus = function (kind, text) {
  if (Module.onTextFocus) Module.onTextFocus(kind, text);
};

// Sound: a browser lets a page's audio start only inside a real activation (a
// touch or click that ends, a key); a touchstart is none. Every such event
// tries again until the context runs, as a phone may also stop it later. A
// hidden page goes silent and sounds again when shown, as the game pauses.
(function () {
  function audio() { return Module.SDL2 && Module.SDL2.audioContext; }
  function wake() {
    var context = audio();
    if (context && context.state !== 'running' && !document.hidden) context.resume();
  }
  ['pointerup', 'touchend', 'click', 'keydown'].forEach(function (type) {
    window.addEventListener(type, wake, true);
  });
  document.addEventListener('visibilitychange', function () {
    var context = audio();
    if (!context) return;
    if (document.hidden) context.suspend();
    else wake();
  });
})();

// Back online: the save waiting for the network goes now, not at the end of its back-off.
window.addEventListener('online', function () {
  if (Module.calledRun) Module.ccall('mr_online', null, [], []);
});

// The game's log lines: 0 information, 1 warning, 2 error.
Module.mrLog = function (level, text) {
  (level === 2 ? console.error : level === 1 ? console.warn : console.log)(text);
};

// A text needs a glyph the cut-down fonts lack (a name typed in another
// script): the whole font comes once, and the game draws its texts again with
// it. A failed fetch is tried again by the next such text.
(function () {
  var asked = {};
  Module.mrNeedFont = function (bold) {
    var font = Module.fonts && Module.fonts[bold ? 'bold' : 'regular'];
    if (!font || asked[font.name]) return;
    asked[font.name] = true;
    fetch(font.name).then(function (response) {
      if (!response.ok) throw new Error(response.status);
      return response.arrayBuffer();
    }).then(function (bytes) {
      var path = '/fonts/' + font.name;
      FS.mkdirTree('/fonts');
      FS.writeFile(path, new Uint8Array(bytes));
      Module.ccall('mr_font_ready', null, ['number', 'string'], [bold ? 1 : 0, path]);
    }).catch(function (e) {
      asked[font.name] = false;
      console.warn('Merge Road: the font ' + font.name + ' could not be fetched: ' + e);
    });
  };
})();

// Input wakes the game's loop, which stops while nothing moves: in the capture
// phase, before SDL's own handlers queue the event for the next frame.
(function () {
  function wakeLoop() {
    if (Module.calledRun) Module.ccall('mr_wake', null, [], []);
  }
  ['pointerdown', 'pointermove', 'pointerup', 'touchstart', 'touchmove', 'touchend', 'mousedown', 'mousemove',
   'mouseup', 'click', 'wheel', 'keydown', 'keyup', 'input', 'resize', 'focus'].forEach(function (type) {
    window.addEventListener(type, wakeLoop, { capture: true, passive: true });
  });
})();
