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
// for it and is covered by one more, so two syncs never run at once.
(function () {
  var syncing = false, again = false;
  Module.mrSyncData = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('Merge Road: saving to the browser failed: ' + err);
      if (again) { again = false; Module.mrSyncData(); }
    });
  };
  Module.mrSyncPending = function () { return syncing || again; };
})();

// The game calls this when a text field gains ("text", "email", "password")
// or loses ("") the focus; the page's hidden input stands in for it.
Module.mrTextFocus = function (kind, text) {
  if (Module.onTextFocus) Module.onTextFocus(kind, text);
};
