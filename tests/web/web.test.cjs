// The web build in headless Chromium with a phone's screen and touch: the first level
// appears, a drag steers the ball, a hidden tab pauses it, and a cleared level survives a
// reload.
// Run by scripts/test-web (needs build-web/ from scripts/build-web).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');
const { serve } = require('./serve.cjs');
const { decodePng } = require('./png.cjs');

const site = process.env.TUMBLIX_WEB_SITE || path.join(__dirname, '..', '..', 'build-web');
const phone = { width: 390, height: 844 };
let server, context, page, origin, profile;

function chromiumArgs() {
  const args = [
    // Only the local test server may be reached; no outside lookups.
    '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1',
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

async function state() {
  // The game's exports exist only once the page has started it.
  return page.evaluate(() => (window.tumblixWeb && tumblixWeb.startedAt ? tumblixWeb.state() : {}));
}

async function waitFor(what, check, seconds) {
  const end = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < end) {
    last = await state();
    if (check(last)) return last;
    await page.waitForTimeout(250);
  }
  assert.fail(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
}

async function open(query = '') {
  const t0 = Date.now();
  await page.goto(`${origin}/index.html${query}`);
  const s = await waitFor('the first level', (s) => s.started && s.frame >= 2 && s.levelLabel, 60);
  return { state: s, loadMs: Date.now() - t0 };
}

async function screenshot() {
  return decodePng(await page.screenshot({ scale: 'css' }));
}

// Pixels of a region (fractions of the screen) that pass `test`.
function count(img, region, test) {
  const [x0, y0, x1, y1] = region.map((f, i) => Math.round(f * (i % 2 ? img.height : img.width)));
  let n = 0;
  for (let y = y0; y < y1; y++)
    for (let x = x0; x < x1; x++) {
      const o = (y * img.width + x) * 4;
      if (test(img.pixels[o], img.pixels[o + 1], img.pixels[o + 2])) n++;
    }
  return n;
}

const labelRegion = [0.25, 0.02, 0.75, 0.12];
const white = (r, g, b) => r > 235 && g > 235 && b > 235;

function crop(img, region) {
  const [x0, y0, x1, y1] = region.map((f, i) => Math.round(f * (i % 2 ? img.height : img.width)));
  const rows = [];
  for (let y = y0; y < y1; y++) rows.push(img.pixels.subarray((y * img.width + x0) * 4, (y * img.width + x1) * 4));
  return Buffer.concat(rows);
}

async function drag(cdp, fromX, toX, y) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: fromX, y }] });
  const steps = 12;
  for (let i = 1; i <= steps; i++) {
    await page.waitForTimeout(60);
    const x = fromX + ((toX - fromX) * i) / steps;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
  }
  await page.waitForTimeout(300);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no web build in ${site}: run scripts/build-web`);
  server = await serve(site);
  origin = `http://127.0.0.1:${server.address().port}`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tumblix-web-profile-'));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.TUMBLIX_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: chromiumArgs(),
    viewport: phone,
    deviceScaleFactor: 3,
    isMobile: true,
    hasTouch: true,
  });
  page = context.pages()[0] || (await context.newPage());
  page.on('pageerror', (e) => console.log(`# page error: ${e.message}`));
});

after(async () => {
  if (context) await context.close();
  if (server) server.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

let levelOneLabel;

async function canvasSize() {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight,
      ratio: tumblixWeb.pixelRatio(), scale: tumblixWeb.backingScale, software: tumblixWeb.softwareGl };
  });
}

// Frames per second over a few seconds of play: the median of the refresh intervals and
// the mean from the game's frame count (a long frame weighs in the mean only).
async function playFps() {
  const a = await state();
  const t0 = Date.now();
  const intervals = await page.evaluate(() => new Promise((done) => {
    const stamps = [];
    const tick = (t) => {
      stamps.push(t);
      if (t - stamps[0] < 3000) requestAnimationFrame(tick);
      else done(stamps.slice(1).map((s, i) => s - stamps[i]));
    };
    requestAnimationFrame(tick);
  }));
  const b = await state();
  intervals.sort((x, y) => x - y);
  const median = intervals[Math.floor(intervals.length / 2)];
  const mean = (1000 * Math.max(1, b.frame - a.frame)) / (Date.now() - t0);
  return `median ${(1000 / median).toFixed(1)} fps, mean ${mean.toFixed(1)} fps`;
}

// What the render scale and quality record say, from the game's own log lines.
function watchQuality() {
  const lines = [];
  const listen = (m) => { if (/SetReso:/.test(m.text())) lines.push(m.text()); };
  page.on('console', listen);
  return () => { page.off('console', listen); return lines.map((l) => (l.match(/scale=[^ ]+/) || [''])[0]); };
}

// The canvas as the page's first frame left it, and what the game said then: read while
// that frame's drawing is still in the canvas, before the next frame builds the level.
async function captureFirstFrame() {
  await page.addInitScript(() => {
    const wait = setInterval(() => {
      if (!window.tumblixWeb) return;
      clearInterval(wait);
      const first = tumblixWeb.firstFrame;
      tumblixWeb.firstFrame = function (at) {
        first(at);
        queueMicrotask(() => {
          window.firstFrameShot = { png: document.getElementById('canvas').toDataURL('image/png'),
            state: tumblixWeb.state() };
        });
      };
    }, 1);
  });
}

test('the first level appears with its label, the canvas filling the page', async () => {
  await captureFirstFrame();
  const stopWatching = watchQuality();
  const { state: s, loadMs } = await open();
  const quality = stopWatching();
  assert.equal(s.levelLabel, '关卡 1');
  assert.equal(s.savedLevel, 0);
  const canvas = await canvasSize();
  assert.deepEqual([canvas.cssW, canvas.cssH], [phone.width, phone.height]);
  // Chromium without a GPU draws WebGL in software: the page caps the ratio there.
  assert.equal(canvas.software, true);
  assert.equal(canvas.ratio, 1.5);
  // A new quality record asks for more than the capped canvas has: no scaling.
  assert.equal(canvas.scale, 1);
  assert.deepEqual([canvas.w, canvas.h], [phone.width * 1.5, phone.height * 1.5]);
  const img = await screenshot();
  // White label text over the sky at the top; the road and balls below it.
  assert.ok(count(img, labelRegion, white) > 150, 'no label text at the top of the screen');
  assert.ok(count(img, [0, 0, 1, 0.02], white) < 20, 'the sky above the label is not sky');
  assert.ok(count(img, [0.2, 0.4, 0.8, 0.8], white) > 5000, 'no road in the middle of the screen');
  levelOneLabel = crop(img, labelRegion);
  // The page's first frame already shows the label, before the frame that builds the level.
  const first = await page.evaluate(() => window.firstFrameShot);
  assert.ok(first, 'the first frame was not captured');
  assert.equal(first.state.levelLabel, '关卡 1');
  assert.equal(first.state.frame, 0, 'the game ran a frame before the first page frame');
  assert.equal(first.state.player, undefined, 'the level was built before the label was shown');
  const firstImg = decodePng(Buffer.from(first.png.split(',')[1], 'base64'));
  assert.ok(count(firstImg, labelRegion, white) > 150, 'no label text on the first frame');
  await page.waitForFunction(() => tumblixWeb.labelMs >= 0, null, { timeout: 10000 });
  const t = await page.evaluate(() => ({ start: Math.round(tumblixWeb.startedAt), marks: tumblixWeb.marks,
    label: tumblixWeb.labelMs, first: tumblixWeb.firstFrameAt }));
  console.log(`# load to first frame: ${loadMs} ms (page start to the game's start: ${t.start} ms, to its first frame: ${t.first} ms)`);
  console.log(`# level label on screen ${t.label} ms after the first frame began; render ${quality.join(', ')}`);
  console.log(`# page marks: ${JSON.stringify(t.marks)}`);
});

test('a horizontal touch drag steers the ball that way', async () => {
  const cdp = await context.newCDPSession(page);
  // Let the ball get rolling first.
  await waitFor('the ball to roll', (s) => s.player && s.player.position[2] > 30, 30);
  const moves = [
    { name: 'right', from: 120, to: 300, sign: 1 },
    { name: 'left', from: 300, to: 120, sign: -1 },
  ];
  for (const m of moves) {
    const before = (await state()).player.across;
    await drag(cdp, m.from, m.to, 600);
    const s = await state();
    assert.ok(!s.player.dead, `the ball died during the ${m.name} drag`);
    const moved = s.player.across - before;
    assert.ok(moved * m.sign > 0.5, `a ${m.name} drag moved the ball ${moved.toFixed(2)} across`);
  }
  console.log(`# in play at ratio 1.5: ${await playFps()}`);
  await cdp.detach();
});

test('a hidden tab pauses the game until a tap', async () => {
  const cdp = await context.newCDPSession(page);
  const visibility = (hidden) => page.evaluate((h) => {
    for (const [k, v] of [['hidden', h], ['visibilityState', h ? 'hidden' : 'visible']])
      Object.defineProperty(document, k, { value: v, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await waitFor('a rolling ball', (s) => s.player && !s.player.dead && !s.player.cleared, 30);
  await visibility(true);
  await visibility(false);
  const at = (await state()).player.position;
  await page.waitForTimeout(1000);
  const still = await state();
  assert.deepEqual(still.player.position, at, 'the ball moved while the game was paused');
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 195, y: 600 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.waitForTimeout(1000);
  assert.notDeepEqual((await state()).player.position, at, 'a tap did not resume the game');
  await cdp.detach();
});

test('the canvas backing store takes the ratio the address asks for', async () => {
  const cases = [
    { query: '?ratio=3', ratio: 3 },  // the phone's own: 1170 x 2532
    { query: '?ratio=1', ratio: 1 },
    { query: '?ratio=9', ratio: 1.5 },  // out of range: the software cap again
    { query: '?ratio=abc', ratio: 1.5 },
  ];
  for (const c of cases) {
    const stopWatching = watchQuality();
    const { state: s } = await open(c.query);
    const quality = stopWatching();
    assert.equal(s.levelLabel, '关卡 1', c.query);
    const canvas = await canvasSize();
    assert.equal(canvas.ratio, c.ratio, c.query);
    // The render scale the game last applied sizes the backing store too.
    const scale = Number((quality[quality.length - 1] || 'scale=1').slice('scale='.length));
    assert.ok(Math.abs(canvas.scale - scale) < 1e-3, `${c.query}: backing scale ${canvas.scale}, game's ${scale}`);
    assert.deepEqual([canvas.w, canvas.h],
      [Math.floor(phone.width * c.ratio * canvas.scale), Math.floor(phone.height * c.ratio * canvas.scale)], c.query);
    assert.deepEqual([canvas.cssW, canvas.cssH], [phone.width, phone.height], c.query);
    if (c.ratio === 3) {
      await waitFor('the ball to roll', (st) => st.player && st.player.position[2] > 30, 30);
      await page.waitForFunction(() => tumblixWeb.labelMs >= 0, null, { timeout: 10000 });
      const label = await page.evaluate(() => tumblixWeb.labelMs);
      // Touches still land where the finger is on a scaled backing store.
      const cdp = await context.newCDPSession(page);
      const before = (await state()).player.across;
      await drag(cdp, 120, 300, 600);
      const after = await state();
      await cdp.detach();
      assert.ok(!after.player.dead && after.player.across - before > 0.5,
        `a right drag at ratio 3 moved the ball ${(after.player.across - before).toFixed(2)} across`);
      console.log(`# in play at ratio 3: ${await playFps()}; label after ${label} ms; render ${quality.join(', ')}`);
    }
  }
});

test('a cleared level survives a page reload', async () => {
  // The autoplayer clears the level; the save must reach the browser's storage.
  await open('?args=--autoplay');
  const cleared = await waitFor('a cleared level', (s) => s.savedLevel >= 1, 240);
  await page.waitForFunction(() => !tumblixWeb.syncRunning && !tumblixWeb.syncRequested && tumblixWeb.syncsDone > 0,
    null, { timeout: 30000 });
  const saved = (await state()).savedLevel;
  assert.ok(saved >= cleared.savedLevel);

  const { state: s } = await open();
  assert.equal(s.savedLevel, saved);
  assert.equal(s.levelLabel, `关卡 ${saved + 1}`);
  const img = await screenshot();
  assert.ok(count(img, labelRegion, white) > 150, 'no label text after the reload');
  if (levelOneLabel) {
    const now = crop(img, labelRegion);
    let differing = 0;
    for (let i = 0; i < now.length; i += 4)
      if (Math.abs(now[i] - levelOneLabel[i]) + Math.abs(now[i + 1] - levelOneLabel[i + 1]) > 120) differing++;
    assert.ok(differing > 30, 'the label looks the same as the first level\'s');
  }
});

// The page's module unwinds with WebAssembly exceptions: a throw deep in the game must land in
// the game's own handler, which logs it and goes on.
test('a broken stored file is caught and logged, and the game still starts', async () => {
  const cache = '/data/remote_config_cache.json';
  const writeBack = async (fn) => {
    await page.evaluate(fn, cache);
    await page.waitForFunction(() => !tumblixWeb.syncRunning && !tumblixWeb.syncRequested, null, { timeout: 30000 });
  };
  await writeBack((file) => { FS.writeFile(file, '{"overrideEnabled": tru'); tumblixWeb.sync(); });
  const logs = [];
  const listen = (m) => logs.push(m.text());
  page.on('console', listen);
  const { state: s } = await open();
  page.off('console', listen);
  assert.ok(s.levelLabel.startsWith('关卡'), `no level after the broken file: ${JSON.stringify(s)}`);
  assert.ok(logs.some((t) => /exception/i.test(t) && t.includes('LoadCachedRemoteConfig')),
    `the parse error was not logged as caught:\n${logs.filter((t) => /exception|error/i.test(t)).join('\n')}`);
  await writeBack((file) => { try { FS.unlink(file); } catch (e) {} tumblixWeb.sync(); });
});

// Every tab of the site shares the stored data folder; like a second desktop copy, a
// second tab must not start the game over the first one's progress.
test('a second tab says the game is running in another tab and saves nothing', async () => {
  await page.close();  // the earlier checks' tab
  const ways = [
    { name: 'Web Locks', lock: 'web-locks', locks: true },
    { name: 'localStorage claims', lock: 'heartbeat', locks: false },
  ];
  const stateOf = (p) => p.evaluate(() => (tumblixWeb.startedAt ? tumblixWeb.state() : {}));
  async function tab(way) {
    const p = await context.newPage();
    p.on('pageerror', (e) => console.log(`# page error: ${e.message}`));
    // Pages served from an address that is not a secure context have no Web Locks.
    if (!way.locks) await p.addInitScript(() => Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined }));
    await p.goto(`${origin}/index.html`);
    return p;
  }
  const started = (p) => p.waitForFunction(() => window.tumblixWeb && tumblixWeb.startedAt, null, { timeout: 60000 });
  for (const way of ways) {
    const first = await tab(way);
    await started(first);
    const level = (await stateOf(first)).savedLevel;
    const second = await tab(way);
    await second.waitForFunction(() => window.tumblixWeb && tumblixWeb.blocked, null, { timeout: 30000 });
    const seen = await second.evaluate(() => ({
      text: document.getElementById('status').textContent,
      shown: getComputedStyle(document.getElementById('status')).display !== 'none',
      lock: tumblixWeb.tabLock,
    }));
    assert.match(seen.text, /already running in another tab/, way.name);
    assert.ok(seen.shown, `${way.name}: the message is hidden`);
    assert.equal(seen.lock, way.lock);
    // It stays at the message: no game, nothing written back.
    await second.waitForTimeout(2000);
    assert.deepEqual(await second.evaluate(() => [tumblixWeb.startedAt, tumblixWeb.syncsDone, tumblixWeb.syncRunning]),
      [null, 0, false], way.name);
    // A tab in the background gets no animation frames; the first one plays once in front.
    await first.bringToFront();
    const frame = (await stateOf(first)).frame;
    await first.waitForTimeout(500);
    assert.ok((await stateOf(first)).frame > frame, `${way.name}: the first tab stopped`);

    // Once the first tab is closed the folder is free: a reload starts the game on its save.
    await first.close();
    await second.reload();
    await started(second);
    const s = await stateOf(second);
    assert.equal(s.savedLevel, level, way.name);
    assert.equal(await second.evaluate(() => tumblixWeb.blocked), null, way.name);
    await second.close();
  }
});

// Installed on a phone's home screen the page must start without a network: once loaded,
// its service worker answers every file of the build. On its own origin, so it starts
// from a fresh browser storage and no earlier page's worker.
test('once loaded, the page starts and plays a level with no network', async () => {
  const own = await serve(site);
  const at = `http://127.0.0.1:${own.address().port}`;
  const p = await context.newPage();
  p.on('pageerror', (e) => console.log(`# page error: ${e.message}`));
  const messages = [];
  p.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  const stateOf = () => p.evaluate(() => (window.tumblixWeb && tumblixWeb.startedAt ? tumblixWeb.state() : {}));
  try {
    await p.goto(`${at}/index.html`);
    await p.waitForFunction(() => window.tumblixWeb && tumblixWeb.startedAt && tumblixWeb.offline === 'ready',
      null, { timeout: 60000 });
    // Nothing the page asks for is missing (the tab's icon was a 404 on every load), and
    // the data package came compressed from a server that has its gzip copy.
    assert.deepEqual(own.sent.filter((r) => r.status !== 200).map((r) => r.path), []);
    const data = own.sent.find((r) => r.path === '/index.data');
    assert.ok(data && data.gzip, `the data package was not sent compressed: ${JSON.stringify(data)}`);
    const manifest = await p.evaluate(async () => {
      const link = document.querySelector('link[rel=manifest]');
      const m = await (await fetch(link.href)).json();
      const icons = [];
      for (const i of m.icons) {
        const r = await fetch(new URL(i.src, link.href));
        const img = await createImageBitmap(await r.blob());
        icons.push({ sizes: i.sizes, drawn: `${img.width}x${img.height}` });
      }
      return { name: m.name, display: m.display, start: m.start_url, icons };
    });
    assert.equal(manifest.name, 'Tumblix');
    assert.equal(manifest.display, 'fullscreen');
    for (const i of manifest.icons) assert.equal(i.drawn, i.sizes);
    assert.ok(manifest.icons.some((i) => i.sizes === '512x512'));
    // Game lines reach the console at their own level, not all as warnings.
    const game = messages.filter((m) => /^\[(info|warning|error|exception)\]/.test(m.text));
    assert.ok(game.some((m) => m.type === 'log' && m.text.startsWith('[info] ')), 'no info line as a log');
    assert.deepEqual(game.filter((m) => m.text.startsWith('[info] ') && m.type !== 'log').map((m) => m.type), []);
    assert.deepEqual(game.filter((m) => m.text.startsWith('[warning] ') && m.type !== 'warning').map((m) => m.type), []);
    const settings = game.find((m) => m.text.startsWith('[info] seVersion'));
    assert.ok(settings && settings.text.includes('\nLevelTable'), 'the settings dump is not one console entry');

    // No network at all: the server is gone and the browser is offline.
    own.close();
    own.closeAllConnections();
    await context.setOffline(true);
    const sentBefore = own.sent.length;
    await p.goto(`${at}/index.html?args=--autoplay`);
    const end = Date.now() + 240000;
    let s = {};
    while (Date.now() < end && !(s.savedLevel >= 1)) {
      await p.waitForTimeout(500);
      s = await stateOf();
    }
    assert.ok(s.savedLevel >= 1, `no level cleared offline; last state ${JSON.stringify(s)}`);
    assert.equal(own.sent.length, sentBefore);
    const cached = await p.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('tumblix-')));
    assert.equal(cached.length, 1, `one build's cache, not ${JSON.stringify(cached)}`);
    const wasm = own.sent.find((r) => r.path === '/index.wasm');
    console.log(`# sent gzip-compressed: index.data ${(data.bytes / 1024).toFixed(0)} KB, index.wasm ${
      wasm && wasm.gzip ? (wasm.bytes / 1024).toFixed(0) + ' KB' : 'not compressed'}`);
  } finally {
    await context.setOffline(false);
    await p.close();
    own.close();
  }
});

