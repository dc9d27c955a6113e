// Runs inside the module before main: /saves is the browser's IndexedDB,
// read in full before the first cartridge starts.
Module['preRun'] = (Module['preRun'] || []).concat(function() {
  FS.mkdir('/saves');
  FS.mkdir('/carts');
  var stored = true;
  try {
    FS.mount(IDBFS, {}, '/saves');
  } catch (e) {
    stored = false;
  }
  if (!stored) return;
  addRunDependency('zebwin-saves');
  FS.syncfs(true, function(error) {
    if (error && Module['zebEvent']) Module['zebEvent']('store-failed', String(error));
    removeRunDependency('zebwin-saves');
  });
});
