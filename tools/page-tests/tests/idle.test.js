// The main window while nothing changes: the backend sends the same status
// five times a second, and the page must not draw it again. What used to
// ride on those repeated statuses (the fired line, the lost-globes notice,
// the kept screen amounts) still shows as before; a hidden window or tab
// draws nothing and sets no timers. The price and overlay pages stay idle.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, openPage, withContext } = require('../support');
const { answers, status, formatKeys, KEY_NAMES } = require('../main-page');

const run = suite();

// Counts the timers and animation frames the page asks for, as
// window.timers.
function countTimers() {
  window.timers = 0;
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
    const real = window[name];
    window[name] = function (...args) {
      window.timers++;
      return real.apply(this, args);
    };
  }
}

async function openMain(context, options = {}) {
  const page = await openPage(context, run.server, '/index.html', {
    bridge: answers(options),
    scripts: [
      [formatKeys, KEY_NAMES],
      [countTimers, null],
    ],
  });
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.waitForFunction(() => document.body.classList.contains('ready'));
  await settled(page);
  return page;
}

// Waits until the page's own motion has ended (the start fade, the plates'
// fill, a text swap).
async function settled(page) {
  await page.waitForTimeout(400);
  await page.waitForFunction(() => document.getAnimations().length === 0);
}

// Sends `statuses` 200 ms apart, as the backend does, and answers what the
// page did meanwhile: its document changes by kind and target, the
// animations started, the timers asked for and the backend calls made.
function sendStatuses(page, statuses) {
  return page.evaluate(async (list) => {
    const name = (n) =>
      n.nodeType === Node.TEXT_NODE
        ? name(n.parentNode)
        : n.localName +
          (n.id ? '#' + n.id : '') +
          (n.getAttribute('class') ? '.' + n.getAttribute('class').split(' ').join('.') : '');
    const changes = [];
    const watch = new MutationObserver((records) => {
      for (const r of records)
        changes.push(r.type + (r.attributeName ? ' ' + r.attributeName : '') + ' ' + name(r.target));
    });
    watch.observe(document, { subtree: true, attributes: true, childList: true, characterData: true });
    const animations = new Set();
    const calls = fakeBridge.calls.length;
    const timers = window.timers;
    for (const s of list) {
      fakeBridge.fire('status', s);
      for (const a of document.getAnimations()) animations.add(a);
      await new Promise((ok) => requestAnimationFrame(ok));
      await new Promise((ok) => setTimeout(ok, 200));
      for (const a of document.getAnimations()) animations.add(a);
    }
    watch.disconnect();
    return {
      changes: [...new Set(changes)],
      animations: animations.size,
      // Less the two this function asked for at each status.
      timers: window.timers - timers - 2 * list.length,
      calls: fakeBridge.calls.slice(calls).map((c) => c.name),
    };
  }, statuses);
}

// A window hidden or shown, as WebKit tells the page when the program hides
// or shows the window.
function setHidden(page, hidden) {
  return page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// Readings of the two flask rules; the time since a rule fired counts up in
// every status and is shown nowhere.
function readings(life, mana, firedAgo) {
  return [
    { id: 'life-flask', name: 'Life flask', value: life, hit: false, last_fired_ms_ago: firedAgo },
    { id: 'mana-flask', name: 'Mana flask', value: mana, hit: false, last_fired_ms_ago: null },
  ];
}

const repeated = (fields, count) =>
  Array.from({ length: count }, (_, i) => status({ ...fields, rules: readings(0.8, 0.5, 4000 + 200 * i) }));

test('a status equal to the last one draws nothing; a changed value is drawn', async () => {
  const cases = [
    // [name, fields of the status sent at start and repeated, tab, fields changed, what then shows]
    ['playing', {}, 'live', { rules: readings(0.8, 0.45, 9000) }, ['#levels .mana .value', '45%']],
    [
      'no game',
      { game: null, game_state: 'not_started', armed: false },
      'live',
      { game: 'PathOfExile.exe', game_state: 'loading', armed: false },
      ['#waiting h2', 'Waiting for the game to load'],
    ],
    ['the Settings tab', {}, 'settings', { armed: false }, ['#arm', 'Start  Ctrl+9']],
  ];
  for (const [name, fields, tab, changed, [selector, text]] of cases) {
    await withContext(run.browser, async (context) => {
      const page = await openMain(context, { statusFields: { ...fields, rules: readings(0.8, 0.5, 3800) } });
      if (tab !== 'live') {
        await page.click('#tab-' + tab);
        await page.waitForFunction((t) => App.view === t && document.getElementById('live').hidden, tab);
        await settled(page);
      }
      const idle = await sendStatuses(page, repeated(fields, 8));
      assert.deepEqual([idle.changes, idle.animations], [[], 0], name);

      const moved = await sendStatuses(page, [status({ ...fields, ...changed })]);
      assert.ok(moved.changes.length > 0, name);
      assert.equal(await page.textContent(selector), text, name);
      assert.deepEqual(page.problems, [], name);
    });
  }
});

test('a "fired" line shows with the next status, also one equal to the last, and waits while the window is hidden', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    const fire = (p) => page.evaluate((payload) => fakeBridge.fire('fired', payload), p);
    await fire({ rule_id: 'life-flask', rule_name: 'Life flask', value: 0.42, mode: 'alert_only', key: 49 });
    assert.equal(await page.textContent('#last'), 'Watching your life and mana');
    const shown = await sendStatuses(page, [status()]);
    assert.deepEqual(shown.changes, ['childList p#last.muted.cut']);
    assert.match(await page.textContent('#last'), /^\d\d:\d\d Life flask at 42%\. Played its sound\.$/);
    assert.deepEqual((await sendStatuses(page, [status(), status()])).changes, [], 'shown once');

    await setHidden(page, true);
    await fire({ rule_id: 'mana-flask', rule_name: 'Mana flask', value: 0.2, mode: 'both', key: 50 });
    assert.deepEqual((await sendStatuses(page, [status(), status()])).changes, []);
    await setHidden(page, false);
    assert.match(await page.textContent('#last'), /^\d\d:\d\d Mana flask at 20%\. Pressed 2\. Played its sound\.$/);
  }));

test('the lost-globes notice opens two seconds after the first status without globes, with no status after it', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    const lostOpen = () => page.evaluate(() => document.getElementById('lost').classList.contains('open'));
    // The time from the status to the notice, taken in the page, so that a
    // slow test machine cannot make it look early or late.
    const openedAfter = await page.evaluate(
      (s) =>
        new Promise((ok) => {
          const lost = document.getElementById('lost');
          const watch = new MutationObserver(() => {
            if (!lost.classList.contains('open')) return;
            watch.disconnect();
            ok(performance.now() - start);
          });
          watch.observe(lost, { attributes: true, attributeFilter: ['class'] });
          const start = performance.now();
          fakeBridge.fire('status', s);
          if (lost.classList.contains('open')) ok(0);
        }),
      status({ hud_detected: false }),
    );
    assert.ok(openedAfter >= 1900, 'not before two seconds: ' + openedAfter);
    assert.equal(await lostOpen(), true);
    // Equal statuses keep it open; found globes close it.
    await sendStatuses(page, [status({ hud_detected: false }), status({ hud_detected: false })]);
    assert.equal(await lostOpen(), true);
    await sendStatuses(page, [status()]);
    assert.equal(await lostOpen(), false);

    // Lost while the Settings tab is shown: the notice is there on coming back.
    await page.click('#tab-settings');
    await page.waitForFunction(() => document.getElementById('live').hidden);
    await page.evaluate((s) => fakeBridge.fire('status', s), status({ hud_detected: false }));
    await page.waitForTimeout(2300);
    await page.click('#tab-live');
    await page.waitForFunction(() => App.view === 'live');
    assert.equal(await lostOpen(), true);
  }));

test('an amount read from the screen is kept a second after its last read, counted over equal statuses too', () =>
  withContext(run.browser, async (context) => {
    const read = { life: { now: 800, max: 1000 }, mana: null, shield: null, ward: false };
    const unread = { ...read, life: null };
    const page = await openMain(context, { statusFields: { amounts: read, rules: readings(0.8, 0.5, null) } });
    const shown = () => page.textContent('.globe.life .marks .amount');
    assert.equal(await shown(), '800/1,000');
    // Read for 1.6 s of equal statuses, then missed once: still shown.
    const same = (amounts, n) => Array.from({ length: n }, () => status({ amounts, rules: readings(0.8, 0.5, null) }));
    await sendStatuses(page, same(read, 8));
    await sendStatuses(page, same(unread, 1));
    assert.equal(await shown(), '800/1,000', 'one missed read');
    // Missed for more than a second of equal statuses: let go.
    await sendStatuses(page, same(unread, 5));
    assert.equal(await shown(), '');
  }));

test('a hidden window draws nothing and sets no timers; shown again it draws the last status and its loops go on', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, {
      config: { game_picture: true },
      extra: { live_view: { bytes: [...new Uint8Array(new Float32Array(12).buffer)] } },
    });
    await page.waitForFunction(() => fakeBridge.calls.filter((c) => c.name === 'live_view').length >= 2);
    await setHidden(page, true);
    // A call on its way when the window was hidden may still end.
    await page.waitForTimeout(300);
    const hidden = await sendStatuses(page, [
      status({ armed: false }),
      status({ armed: false, game_state: 'loading' }),
    ]);
    assert.deepEqual([hidden.changes, hidden.timers, hidden.calls], [[], 0, []]);
    assert.equal(await page.textContent('#arm'), 'Stop  Ctrl+9');

    await setHidden(page, false);
    assert.equal(await page.textContent('#arm'), 'Start  Ctrl+9');
    assert.equal(await page.textContent('#last'), 'Stopped. Nothing will trigger.');
    const mark = await page.evaluate((s) => {
      fakeBridge.fire('status', s);
      return fakeBridge.calls.length;
    }, status());
    await page.waitForFunction(
      (from) => ['live_view', 'skills_view'].every((n) => fakeBridge.calls.slice(from).some((c) => c.name === n)),
      mark,
    );
  }));

test('a tab not shown is not drawn and its loops stop; it shows the last status when picked again', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, {
      config: { game_picture: true },
      extra: { live_view: { bytes: [...new Uint8Array(new Float32Array(12).buffer)] } },
    });
    await page.click('#tab-settings');
    await page.waitForFunction(() => App.view === 'settings' && document.getElementById('live').hidden);
    await settled(page);
    const away = await sendStatuses(page, [
      status({ game: null, game_state: 'not_started' }),
      status({ game: null, game_state: 'not_started' }),
    ]);
    // Only the top bar, which every tab shows.
    assert.deepEqual([away.changes, away.timers, away.calls], [['childList p#last.muted.cut'], 0, []]);
    assert.equal(await page.textContent('#last'), 'Waiting for the game');
    assert.equal(await page.evaluate(() => document.getElementById('waiting').hidden), true);

    await page.click('#tab-live');
    await page.waitForFunction(() => App.view === 'live');
    assert.deepEqual(
      await page.evaluate(() => [
        document.getElementById('waiting').hidden,
        document.querySelector('#waiting h2').textContent,
      ]),
      [false, "Path of Exile 2 isn't running"],
    );
  }));

test('the price and overlay pages do nothing while statuses come', () =>
  withContext(run.browser, async (context) => {
    for (const path of ['/price.html', '/overlay.html']) {
      const page = await openPage(context, run.server, path, { scripts: [[countTimers, null]] });
      await page.waitForTimeout(300);
      const got = await sendStatuses(page, [status(), status({ armed: false })]);
      assert.deepEqual([got.changes, got.timers, got.calls], [[], 0, []], path);
      assert.deepEqual(page.problems, [], path);
      await page.close();
    }
  }));
