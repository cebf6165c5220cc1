// The page in headless Chromium with a touch screen: it loads and draws, a tap on PLAY starts the
// level, a drag walks the character, a reload keeps the money and level, and a damaged stored value
// is set aside. Run by `tools/test web`; reports the page's figures as FIGURE lines.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const zlib = require('node:zlib');

const root = path.resolve(__dirname, '..', '..');
const page_dir = process.env.TIMBERHOLD_WEB_PAGE || path.join(root, 'build', 'web', 'web');
const scripts_dir = path.join(root, 'tests', 'e2e', 'level', 'scripts');
const { chromium } = require(require.resolve('playwright-core',
  { paths: [process.env.TIMBERHOLD_WEB_NODE || path.join(root, 'build', 'web-deps', 'node', 'node_modules')] }));

const WIDTH = 375, HEIGHT = 667, RATIO = 2;  // 750 x 1334 pixels
const KEY = 'timberhold:/stored/settings.json';
const PLAY_SECONDS = Number(process.env.TIMBERHOLD_WEB_PLAY_SECONDS || 20);

function findChromium() {
  if (process.env.TIMBERHOLD_CHROMIUM) return process.env.TIMBERHOLD_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch (e) { /* next */ }
  }
  throw new Error('no chromium on PATH; set TIMBERHOLD_CHROMIUM');
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream' };

function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    // The committed input scripts are offered beside the page for replays.
    const [dir, rel] = name.startsWith('/scripts/') ? [scripts_dir, name.slice('/scripts/'.length)]
      : [page_dir, name === '/' ? 'index.html' : name];
    const file = path.join(dir, rel);
    if (!file.startsWith(dir) || !fs.existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let server, browser, context, page, url, touch;
const messages = [];

async function state() {
  return JSON.parse(await page.evaluate(() => Module.ccall('timberhold_state', 'string', [], [])));
}

async function button(handler) {
  const at = await page.evaluate((h) => Module.ccall('timberhold_button', 'string', ['string'], [h]), handler);
  assert.ok(at, `no active button bound to ${handler}`);
  const [x, y] = at.split(',').map(Number);
  return { x, y };
}

async function waitFor(predicate, what, seconds = 15) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const s = await state();
    if (predicate(s)) return s;
    if (Date.now() > end) assert.fail(`${what}: still ${JSON.stringify(s)}`);
    await page.waitForTimeout(100);
  }
}

function point(x, y) { return [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }]; }

async function tap(x, y) {
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(x, y) });
  await page.waitForTimeout(80);
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

async function drag(x, y, dx, dy, seconds) {
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(x, y) });
  const steps = 10;
  for (let i = 1; i <= steps; ++i) {
    await page.waitForTimeout(30);
    await touch.send('Input.dispatchTouchEvent',
      { type: 'touchMove', touchPoints: point(x + dx * i / steps, y + dy * i / steps) });
  }
  await page.waitForTimeout(seconds * 1000);
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

async function load() {
  const started = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state !== 'loading', null, { timeout: 30000 });
  assert.strictEqual(await page.evaluate(() => document.body.dataset.state), 'running',
    'the page did not start: ' + messages.slice(-5).join(' | '));
  return { wall: (Date.now() - started) / 1000, firstFrame: await page.evaluate(() => Module.firstFrameMs / 1000) };
}

test.before(async () => {
  server = await serve();
  url = `http://127.0.0.1:${server.address().port}/`;
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
    '--ignore-gpu-blocklist', '--autoplay-policy=user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  // Playwright turns autoplay on by default; a phone's browser does not.
  browser = await chromium.launch({ executablePath: findChromium(), headless: true, args,
    ignoreDefaultArgs: ['--autoplay-policy=no-user-gesture-required'] });
  context = await browser.newContext({ viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: RATIO,
    hasTouch: true, isMobile: true });
  page = await context.newPage();
  page.on('console', (m) => messages.push(m.text()));
  page.on('pageerror', (e) => messages.push('page error: ' + e.message));
  touch = await context.newCDPSession(page);
});

// The share of pixels whose largest channel difference passes the threshold, and the mean difference,
// as the desktop's picture tests measure them; worked out by the browser from the two PNG files.
async function comparePictures(on, gotPng, wantPng, threshold) {
  return on.evaluate(async ([a, b, t]) => {
    async function pixels(b64) {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return { w: img.width, h: img.height, data: g.getImageData(0, 0, img.width, img.height).data };
    }
    const [x, y] = [await pixels(a), await pixels(b)];
    if (x.w !== y.w || x.h !== y.h) return { far: 1, mean: 255, size: [x.w, x.h, y.w, y.h] };
    let far = 0, sum = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      let m = 0;
      for (let c = 0; c < 3; ++c) {
        const v = Math.abs(x.data[i + c] - y.data[i + c]);
        m = Math.max(m, v);
        sum += v;
      }
      if (m > t) ++far;
    }
    const n = x.data.length / 4;
    return { far: far / n, mean: sum / (n * 3), size: [x.w, x.h] };
  }, [gotPng.toString('base64'), wantPng.toString('base64'), threshold]);
}

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

test('the download stays within 2 MB gzipped', () => {
  const sizes = ['timberhold.wasm', 'timberhold.data', 'timberhold.js'].map((f) =>
    zlib.gzipSync(fs.readFileSync(path.join(page_dir, f)), { level: 9 }).length / (1024 * 1024));
  const total = sizes.reduce((a, b) => a + b, 0);
  console.log(`FIGURE web_gzip_mb ${total.toFixed(2)}`);
  console.log(`web: gzipped wasm ${sizes[0].toFixed(2)}, data ${sizes[1].toFixed(2)}, js ${sizes[2].toFixed(2)} MB`);
  assert.ok(total <= 2, `${total.toFixed(2)} MB`);
});

test('the page loads, draws its first frame soon and fills the screen', async () => {
  const t = await load();
  console.log(`FIGURE web_first_frame_s ${t.firstFrame.toFixed(2)}`);
  assert.ok(t.firstFrame <= 3, `first frame after ${t.firstFrame} s`);
  const size = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  assert.deepStrictEqual(size, [WIDTH * RATIO, HEIGHT * RATIO]);
});

test('a tap on PLAY starts the level and a drag walks the character', async () => {
  const before = await waitFor((s) => s.scene === 'PlayScene' && s.phase !== undefined, 'the play scene');
  // Phones' browsers hold sound back until a gesture (headless Chromium may not): after the first
  // touch it must play either way.
  const soundBefore = await page.evaluate(() => Module.audioState());
  console.log(`sound before the first touch: ${soundBefore}`);
  assert.ok(['suspended', 'running'].includes(soundBefore), `no OpenAL context on the page: ${soundBefore}`);
  const play = await button('GameManager.GameStart');
  await tap(play.x, play.y);
  await waitFor((s) => s.phase >= 1, 'the level after the tap on PLAY');
  assert.strictEqual(await page.evaluate(() => Module.audioState()), 'running');
  const from = await state();
  // The first touch on the ground takes control (the level begins to play) and walks.
  await drag(WIDTH / 2, HEIGHT * 0.6, 0, -80, 1.0);
  const to = await state();
  assert.ok(to.phase >= 2, `the level is not playing after the drag: phase ${to.phase}`);
  const moved = Math.hypot(to.x - from.x, to.z - from.z);
  assert.ok(moved > 0.5, `the character moved ${moved} (from ${from.x},${from.z} to ${to.x},${to.z})`);
  assert.strictEqual(before.scene, 'PlayScene');
});

// The frame rate is a figure measured on a quiet machine; on a shared one (CI) the software GPU gets
// what the other jobs leave, so the test only asks that the loop keeps going at a playable pace.
const MIN_FPS = Number(process.env.TIMBERHOLD_WEB_MIN_FPS || 2);

test('the level keeps playing at phone size, and its frame rate is reported', async () => {
  const [frames0, step0] = await page.evaluate(() => [Module.frames, Module.stepMs]);
  const t0 = Date.now();
  // Walk about while counting, as a player would.
  const moves = [[0, -70], [70, 0], [0, 70], [-70, 0]];
  let i = 0;
  while (Date.now() - t0 < PLAY_SECONDS * 1000) {
    const [dx, dy] = moves[i++ % moves.length];
    await drag(WIDTH / 2, HEIGHT * 0.6, dx, dy, 1.5);
  }
  const [frames1, step1] = await page.evaluate(() => [Module.frames, Module.stepMs]);
  const fps = (frames1 - frames0) / ((Date.now() - t0) / 1000);
  const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
  console.log(`FIGURE web_fps ${fps.toFixed(1)}`);
  // The game's own share of a frame (simulation and GL calls); the rest is the browser's drawing.
  console.log(`web: ${((step1 - step0) / Math.max(1, frames1 - frames0)).toFixed(2)} ms of game code per frame, load ${load}`);
  fs.mkdirSync(path.join(root, 'build', 'web'), { recursive: true });
  await page.screenshot({ path: path.join(root, 'build', 'web', 'play.png') });
  assert.ok(fps >= MIN_FPS, `${fps.toFixed(1)} frames per second at load ${load}`);
});

test('a hidden tab stands still and stores what the game holds', async () => {
  await page.evaluate((k) => localStorage.removeItem(k), KEY);
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await page.waitForTimeout(200);
  const f0 = await page.evaluate(() => Module.frames);
  await page.waitForTimeout(1000);
  assert.strictEqual(await page.evaluate(() => Module.frames), f0, 'frames went on while hidden');
  assert.ok(await page.evaluate((k) => localStorage.getItem(k), KEY), 'nothing stored on hiding');
  await setHidden(false);
  await page.waitForTimeout(500);
  assert.ok(await page.evaluate(() => Module.frames) > f0, 'the game did not come back');
});

test('a reload keeps the money and level', async () => {
  // Hiding the page stores what the game holds, as a phone does when the player leaves.
  await page.evaluate(() => { Module.ccall('timberhold_save', null, [], []); });
  const before = await state();
  const stored = await page.evaluate((k) => localStorage.getItem(k), KEY);
  assert.ok(stored, 'nothing stored in local storage');
  await load();
  const after = await waitFor((s) => s.money !== undefined && s.level !== undefined, 'the reloaded game');
  assert.strictEqual(after.money, before.money);
  assert.strictEqual(after.level, before.level);
});

test('a damaged stored value is set aside and the game still starts', async () => {
  await page.evaluate((k) => localStorage.setItem(k, '{"money": 12,'), KEY);
  await load();
  const keys = await page.evaluate(() => Object.keys(localStorage));
  assert.ok(keys.some((k) => k.startsWith(KEY + '.damaged-')), `kept: ${keys.join(', ')}`);
  assert.ok(messages.some((m) => m.includes('is damaged')), 'no report of the damaged value');
});

test('a lost display offers a reload and keeps what was stored', async () => {
  await load();
  await page.evaluate((k) => localStorage.removeItem(k), KEY);
  await page.evaluate(() => document.getElementById('canvas').getContext('webgl2')
    .getExtension('WEBGL_lose_context').loseContext());
  await page.waitForFunction(() => document.body.dataset.state !== 'running', null, { timeout: 10000 });
  assert.strictEqual(await page.evaluate(() => getComputedStyle(document.getElementById('lost')).display), 'flex');
  assert.ok(await page.evaluate((k) => localStorage.getItem(k), KEY), 'nothing stored when the display was lost');
  await load();
});

// A page of its own on the shared browser, at the given CSS size, and its helpers.
async function openPage(width, height, query = '', init = null) {
  const ctx = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: RATIO, hasTouch: true,
    isMobile: true });
  const p = await ctx.newPage();
  const log = [];
  p.on('console', (m) => log.push(m.text()));
  if (init) await p.addInitScript(init);
  const cdp = await ctx.newCDPSession(p);
  await p.goto(url + query);
  await p.waitForFunction(() => document.body.dataset.state !== 'loading', null, { timeout: 30000 });
  assert.strictEqual(await p.evaluate(() => document.body.dataset.state), 'running', log.slice(-5).join(' | '));
  const at = async (handler) => {
    const text = await p.evaluate((h) => Module.ccall('timberhold_button', 'string', ['string'], [h]), handler);
    assert.ok(text, `no active button bound to ${handler}`);
    const [x, y] = text.split(',').map(Number);
    return { x, y };
  };
  const press = async (handler) => {
    const b = await at(handler);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(b.x, b.y) });
    await p.waitForTimeout(80);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await p.waitForTimeout(400);
  };
  const canvas = () => p.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height, frames: Module.frames };
  });
  return { ctx, p, log, at, press, canvas };
}

test('the canvas follows a page turned to landscape and the game lays out across it', async () => {
  const page2 = await openPage(WIDTH, HEIGHT);
  try {
    const inside = (b, w, h) => b.x > 0 && b.x < w && b.y > 0 && b.y < h;
    assert.ok(inside(await page2.at('GameManager.GameStart'), WIDTH, HEIGHT));
    // Turning the phone: the page becomes wide and the canvas, its pixels and the UI follow.
    await page2.p.setViewportSize({ width: HEIGHT, height: WIDTH });
    await page2.p.waitForTimeout(600);
    const turned = await page2.canvas();
    assert.deepStrictEqual([turned.width, turned.height], [HEIGHT * RATIO, WIDTH * RATIO]);
    const play = await page2.at('GameManager.GameStart');
    assert.ok(inside(play, HEIGHT, WIDTH), `PLAY at ${play.x},${play.y} is off the turned page`);
    // The menu keeps to the top right of the wider screen.
    const menu = await page2.at('GameManager.ShowSettings');
    assert.ok(menu.x > HEIGHT * 0.75 && menu.y < WIDTH * 0.35, `settings at ${menu.x},${menu.y}`);
    await page2.press('GameManager.GameStart');
    await page2.p.waitForTimeout(500);
    const s = JSON.parse(await page2.p.evaluate(() => Module.ccall('timberhold_state', 'string', [], [])));
    assert.ok(s.phase >= 1, `PLAY on the turned page did not start the level: ${JSON.stringify(s)}`);
    assert.ok((await page2.canvas()).frames > turned.frames, 'no frames after turning');
  } finally {
    await page2.ctx.close();
  }
});

test('vibrations go to the browser, and the settings switch stops them', async () => {
  // A phone's browser has navigator.vibrate; headless Chromium's does nothing, so the calls are counted.
  const page2 = await openPage(WIDTH, HEIGHT, '?debug=1', () => {
    window.vibrations = [];
    navigator.vibrate = (pattern) => { window.vibrations.push(pattern); return true; };
  });
  try {
    const calls = () => page2.p.evaluate(() => window.vibrations.length);
    await page2.press('GameManager.ShowSettings');
    await page2.press('DebugPanel.Open');
    await page2.press('PlayUI.TestHapticsFeedback');
    const on = await calls();
    assert.ok(on >= 1, 'a feedback with the switch on did not vibrate');
    const pattern = await page2.p.evaluate(() => window.vibrations[0]);
    assert.ok(Number(pattern) > 0, `vibration of ${JSON.stringify(pattern)}`);
    // Coins flying into the money vibrate as they land.
    await page2.press('PlayUI.TestFlyMoney');
    await page2.p.waitForTimeout(2500);
    const afterCoins = await calls();
    assert.ok(afterCoins > on, 'flying coins did not vibrate');

    await page2.press('DebugPanel.Close');
    await page2.press('SettingsUI.ToggleHaptics');
    await page2.press('DebugPanel.Open');
    const stored = await page2.p.evaluate((k) => JSON.parse(localStorage.getItem(k) || '{}'), KEY);
    await page2.press('PlayUI.TestHapticsFeedback');
    await page2.press('PlayUI.TestFlyMoney');
    await page2.p.waitForTimeout(2500);
    assert.strictEqual(await calls(), afterCoins, `vibrated with the switch off (stored ${JSON.stringify(stored)})`);
  } finally {
    await page2.ctx.close();
  }
});

test('a replay in the page draws the same picture as the desktop golden', async () => {
  // The desktop's golden: the forest script, seed 1, the picture at 6 s of game time, 375 x 667.
  const golden = path.join(root, 'tests', 'e2e', 'level', 'golden', 'forest.png');
  const replay = await browser.newContext({ viewport: { width: 375, height: 667 }, deviceScaleFactor: 1,
    hasTouch: true, isMobile: true });
  try {
    const p = await replay.newPage();
    const log = [];
    p.on('console', (m) => log.push(m.text()));
    await p.goto(`${url}?seed=1&scene=PlayScene&script=forest.jsonl&shot=6`);
    await p.waitForFunction(() => typeof FS !== 'undefined' && FS.analyzePath('/replay/shot.png').exists ||
      document.body.dataset.state.startsWith('ended'), null, { timeout: 180000 });
    const b64 = await p.evaluate(() => {
      if (!FS.analyzePath('/replay/shot.png').exists) return '';
      const bytes = FS.readFile('/replay/shot.png');
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    });
    assert.ok(b64, 'no picture from the replay: ' + log.slice(-5).join(' | '));
    const got = Buffer.from(b64, 'base64');
    fs.mkdirSync(path.join(root, 'build', 'web'), { recursive: true });
    fs.writeFileSync(path.join(root, 'build', 'web', 'replay-forest.png'), got);
    const state = JSON.parse(await p.evaluate(() => Module.ccall('timberhold_state', 'string', [], [])));
    assert.strictEqual(state.phase, 2, 'the picture is not of the level playing');
    const d = await comparePictures(p, got, fs.readFileSync(golden), 48);
    console.log(`FIGURE web_golden_far_pixels ${d.far.toFixed(5)}`);
    console.log(`FIGURE web_golden_mean ${d.mean.toFixed(3)}`);
    assert.deepStrictEqual(d.size, [375, 667]);
    assert.ok(d.far < 0.003, `pixels far from the golden: ${d.far}; mean difference ${d.mean}`);
    assert.ok(d.mean < 1.5, `mean difference ${d.mean}`);
  } finally {
    await replay.close();
  }
});
