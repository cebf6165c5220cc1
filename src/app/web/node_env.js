// Under node the program reads its environment (TIMBERHOLD_ASSETS and the like) like on the desktop.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var key in process.env) ENV[key] = process.env[key];
});
