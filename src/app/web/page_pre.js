// The page's side of the game: frame counts for the page's own measuring, sound resumed at the first
// touch (browsers start audio suspended until a gesture), and the offer to reload when WebGL is lost.
Module['canvas'] = document.getElementById('canvas');
Module['frames'] = 0;
Module['stepMs'] = 0;
Module['onFrame'] = function (ms) { Module['frames']++; Module['stepMs'] += ms; };
Module['onFirstFrame'] = function () {
  Module['firstFrameMs'] = performance.now();
  document.body.setAttribute('data-state', 'running');
};
Module['onEnd'] = function (code) { document.body.setAttribute('data-state', 'ended-' + code); };
Module['onContextLost'] = function () {
  document.body.setAttribute('data-state', 'context-lost');
  var note = document.getElementById('lost');
  if (note) note.style.display = 'flex';
};
Module['print'] = function (text) { console.log(text); };
Module['printErr'] = function (text) { console.warn(text); };
(function () {
  function resume() {
    if (typeof AL === 'undefined' || !AL.contexts) return;
    for (var id in AL.contexts) {
      var c = AL.contexts[id];
      if (c && c.audioCtx && c.audioCtx.state === 'suspended') c.audioCtx.resume();
    }
  }
  ['touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, resume, { capture: true, passive: true });
  });
  Module['resumeAudio'] = resume;
  // 'running' once sound plays, 'suspended' before the first gesture, 'none' without an OpenAL context.
  Module['audioState'] = function () {
    if (typeof AL === 'undefined' || !AL.contexts) return 'none';
    for (var id in AL.contexts) {
      var c = AL.contexts[id];
      if (c && c.audioCtx) return c.audioCtx.state;
    }
    return 'none';
  };
})();
// A replay (?script=NAME.jsonl, see web_main.cpp) fetches its input script into the page's files first.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var script = new URLSearchParams(location.search).get('script');
  if (!script) return;
  addRunDependency('replay-script');
  fetch('scripts/' + encodeURIComponent(script)).then(function (r) {
    if (!r.ok) throw new Error('HTTP ' + r.status);
    return r.arrayBuffer();
  }).then(function (bytes) {
    try { FS.mkdir('/replay'); } catch (e) { /* there already */ }
    FS.writeFile('/replay/script.jsonl', new Uint8Array(bytes));
  }).catch(function (e) {
    console.warn('replay: scripts/' + script + ': ' + e);
  }).then(function () { removeRunDependency('replay-script'); });
});
