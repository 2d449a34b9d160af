// The main window against a stand-in backend: tabs, saving the settings,
// the revision check, the trigger editor, the firing line, the welcome
// guide and a refused start with the game.
'use strict';

const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, openPage, withContext } = require('../support');
const { answers, status, formatKeys, KEY_NAMES } = require('../main-page');

const run = suite();

async function openMain(context, options = {}) {
  const page = await openPage(context, run.server, '/index.html', {
    bridge: answers(options),
    scripts: [[formatKeys, KEY_NAMES]],
    languages: options.languages || ['en-GB'],
  });
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.waitForFunction(() => document.body.classList.contains('ready'));
  return page;
}

const calls = (page, name) =>
  page.evaluate((n) => fakeBridge.calls.filter((c) => c.name === n).map((c) => c.args[0]), name);
// The settings saves once the edits made so far are saved: a save waits for
// the edits close together, so its time is not fixed.
async function savesSettled(page) {
  await page.waitForFunction(() => !savePending() && fakeBridge.calls.some((c) => c.name === 'save_config'));
  return calls(page, 'save_config');
}

// Waits until the key-pressing question in `selector` is open, done growing
// and wholly in view. The page scrolls the question into view a moment after
// it opens; a click pressed before that scroll and released after it reaches
// no button.
async function questionShown(page, selector) {
  await page.waitForFunction((s) => {
    const slot = document.querySelector(s);
    if (!slot || !slot.classList.contains('open') || slot.getAnimations().length > 0) return false;
    // Layout leaves fractions of a pixel that scrolling cannot take away.
    const box = slot.getBoundingClientRect();
    return box.height > 0 && box.top > -1 && box.bottom < innerHeight + 1;
  }, selector);
}

// The question put away and done folding up. A closed slot has no size, so
// waiting for it to be visible would only catch it while it folds.
async function questionGone(page, selector) {
  await page.waitForFunction((s) => {
    const slot = document.querySelector(s);
    return Boolean(slot) && !slot.classList.contains('open') && slot.inert && slot.getAnimations().length === 0;
  }, selector);
}

async function shownTab(page) {
  return page.evaluate(() => ({
    view: App.view,
    selected: [...document.querySelectorAll('#tabs [role="tab"]')]
      .filter((t) => t.getAttribute('aria-selected') === 'true')
      .map((t) => t.dataset.view),
    visible: [...document.querySelectorAll('main > section')].filter((s) => !s.hidden).map((s) => s.id),
  }));
}

test('the page starts on the Auto helper tab and switches tabs by click and arrow keys', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    assert.deepEqual(await shownTab(page), { view: 'live', selected: ['live'], visible: ['live'] });
    assert.equal(await page.textContent('#arm'), 'Stop  Ctrl+9');
    assert.equal(await page.textContent('#last'), 'Watching your life and mana');

    await page.click('#tab-settings');
    await page.waitForFunction(() => document.getElementById('live').hidden);
    assert.deepEqual(await shownTab(page), { view: 'settings', selected: ['settings'], visible: ['settings'] });

    // Three quick clicks end on the last one; a tab overtaken meanwhile never shows.
    const seen = await page.evaluate(async () => {
      const shown = new Set();
      const watch = new MutationObserver(() => {
        for (const s of document.querySelectorAll('main > section')) if (!s.hidden) shown.add(s.id);
      });
      watch.observe(document.querySelector('main'), { attributes: true, subtree: true, attributeFilter: ['hidden'] });
      document.getElementById('tab-market').click();
      document.getElementById('tab-tools').click();
      document.getElementById('tab-builds').click();
      await new Promise((ok) => setTimeout(ok, 1200));
      watch.disconnect();
      return [...shown].sort();
    });
    assert.deepEqual(await shownTab(page), { view: 'builds', selected: ['builds'], visible: ['builds'] });
    assert.ok(!seen.includes('tools'), 'tools was overtaken: ' + seen);

    await page.focus('#tab-builds');
    await page.keyboard.press('ArrowLeft');
    await page.waitForFunction(() => App.view === 'live' && document.getElementById('builds').hidden);
    await page.keyboard.press('ArrowLeft');
    await page.waitForFunction(() => App.view === 'settings' && document.getElementById('live').hidden);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'tab-settings');
    assert.deepEqual(page.problems, []);
  }));

test('a burst of edits in the Settings tab saves once, with the revision', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    await page.click('#tab-settings');
    await page.waitForFunction(() => document.getElementById('live').hidden);
    // The edits run inside the page, so that their spacing is the page's own.
    const counts = await page.evaluate(async () => {
      const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
      const saves = () => fakeBridge.calls.filter((c) => c.name === 'save_config').length;
      const type = (input, text) => {
        input.value = text;
        input.dispatchEvent(new Event('change'));
      };
      type(document.querySelector('.game-program'), ' Game.EXE , ,other.exe,  ');
      document.querySelector('#settings-pane-2 [role="switch"][aria-label="Only while the game is in front"]').click();
      await sleep(200);
      type(document.querySelector('#settings-pane-2 .number input'), '200');
      await sleep(250);
      const during = saves();
      await sleep(300);
      return [during, saves(), document.querySelector('#settings-pane-2 .number input').value];
    });
    assert.deepEqual(counts, [0, 1, '120'], 'one save, 350 ms after the last edit');
    const saves = await calls(page, 'save_config');
    assert.equal(saves.length, 1);
    assert.equal(saves[0].revision, 7);
    assert.deepEqual(saves[0].config.target_processes, ['Game', 'other']);
    assert.equal(saves[0].config.require_foreground, false);
    assert.equal(saves[0].config.captures_per_second, 120);

    // An empty box keeps the list.
    await page.click('#settings-part-0');
    await page.fill('.game-program', ' , ');
    await page.press('.game-program', 'Tab');
    assert.equal(await page.inputValue('.game-program'), 'Game, other');
    assert.deepEqual(page.problems, []);
  }));

test('a save refused for the revision shows the other-PC toast and the stored settings', () =>
  withContext(run.browser, async (context) => {
    const stale = 'Your other PC just changed something. Make your last change again.';
    const page = await openMain(context, { extra: { save_config: { error: stale } } });
    await page.click('#tab-settings');
    await page.waitForFunction(() => document.getElementById('live').hidden);
    await page.click('#settings-part-1');
    await page.getByRole('switch', { name: 'Show seller names' }).click();
    assert.equal(await page.evaluate(() => App.cfg.price.sellers), false);
    await page.waitForFunction(() => document.getElementById('toast').classList.contains('on'));
    assert.equal(await page.textContent('#toast'), stale);
    assert.equal(await page.evaluate(() => document.getElementById('toast').classList.contains('bad')), true);
    await page.waitForFunction(() => App.cfg.price.sellers === true);
    assert.equal((await calls(page, 'get_config')).length, 2, 'the settings were loaded again');
    assert.equal(
      await page.getAttribute('#settings-pane-1 [role="switch"][aria-label="Show seller names"]', 'aria-checked'),
      'true',
    );
  }));

test('a "config" event drops a pending change with the toast; without one it reloads quietly', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    await page.click('#tab-settings');
    await page.waitForFunction(() => document.getElementById('live').hidden);
    await page.evaluate(() => fakeBridge.fire('config', null));
    await page.waitForFunction(() => fakeBridge.calls.filter((c) => c.name === 'get_config').length === 2);
    assert.equal(await page.evaluate(() => document.getElementById('toast').classList.contains('on')), false);

    await page.click('#settings-part-1');
    await page.getByRole('switch', { name: 'Show seller names' }).click();
    await page.evaluate(() => fakeBridge.fire('config', null));
    await page.waitForFunction(() => fakeBridge.calls.filter((c) => c.name === 'get_config').length === 3);
    assert.equal(
      await page.textContent('#toast'),
      'Your other PC just changed something. Make your last change again.',
    );
    await page.waitForTimeout(500);
    assert.deepEqual(await calls(page, 'save_config'), [], 'the dropped change is never sent');
    assert.equal(await page.evaluate(() => App.cfg.price.sellers), true);
  }));

test('the trigger editor: the mode choice with its warning, the key button and the line', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    const life = page.locator('#levels .level-panel.life');
    await life.getByRole('radio', { name: 'Press 1' }).click();
    await questionShown(page, '#live-ban');
    await page.click('#live-ban >> text="Don\'t press keys"');
    await questionGone(page, '#live-ban');
    assert.equal(await page.evaluate(() => App.cfg.rules[0].mode), 'alert_only');

    await life.getByRole('radio', { name: 'Press 1' }).click();
    await questionShown(page, '#live-ban');
    await page.click('#live-ban >> text="Let the app press 1"');
    await page.waitForFunction(() => App.cfg.rules[0].mode === 'auto_press');
    assert.equal(await page.evaluate(() => App.cfg.autopress_acknowledged), true);
    // Acknowledged once: "Both" asks no more.
    await life.getByRole('radio', { name: 'Both' }).click();
    assert.equal(await page.evaluate(() => App.cfg.rules[0].mode), 'both');
    assert.equal(await page.evaluate(() => document.getElementById('live-ban').classList.contains('open')), false);

    await life.getByRole('button', { name: 'Key: 1' }).click();
    assert.equal(await life.locator('.btn.key').textContent(), 'Press any key');
    await page.keyboard.press('q');
    await page.waitForFunction(() => App.cfg.rules[0].key === 0x51);
    await page.waitForFunction(() => document.querySelector('#levels .life .btn.key').textContent === 'Q');

    // Dragging the life line above the top of the globe gives 95 %, once the
    // warning's smooth scroll has ended.
    await page.evaluate(
      () =>
        new Promise((ok) => {
          let last = -1;
          const still = () => (scrollY === last ? ok() : ((last = scrollY), setTimeout(still, 100)));
          still();
        }),
    );
    await page.locator('.globe.life').scrollIntoViewIfNeeded();
    const box = await page.locator('.globe.life .marks').boundingBox();
    await page.mouse.move(box.x + box.width * 0.355, box.y + box.height * 0.5);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.355, box.y - 40, { steps: 4 });
    await page.mouse.up();
    assert.equal(await page.evaluate(() => App.cfg.rules[0].condition.below), 0.95);
    assert.equal(await life.locator('.muted').first().textContent(), 'Triggers at 95%');

    const saves = await savesSettled(page);
    const last = saves[saves.length - 1].config.rules[0];
    assert.deepEqual([last.mode, last.key, last.condition.below], ['both', 0x51, 0.95]);
    assert.ok(saves.length <= 2, 'edits close together share a save: ' + saves.length);
    assert.deepEqual(page.problems, []);
  }));

test('a mana rule saved first from its spare gets its own id', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { config: { rules: [] } });
    const mana = page.locator('#levels .level-panel.mana');
    assert.equal(await mana.locator('.muted').first().textContent(), 'Triggers at 30%');
    assert.equal(await mana.getByRole('radio', { name: 'Just show' }).getAttribute('aria-checked'), 'true');
    await mana.getByRole('radio', { name: 'Sound' }).click();
    const saves = await savesSettled(page);
    assert.equal(saves.length, 1);
    assert.deepEqual(
      saves[0].config.rules.map((r) => [r.id, r.mode, r.key, r.condition.globe, r.condition.below]),
      [['mana-flask', 'alert_only', 0x32, 'mana', 0.3]],
    );
  }));

test('a "fired" event shows in the status line with the next status while playing', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    await page.evaluate(() =>
      fakeBridge.fire('fired', {
        rule_id: 'life-flask',
        rule_name: 'Life flask',
        value: 0.42,
        mode: 'alert_only',
        key: 49,
      }),
    );
    assert.equal(await page.textContent('#last'), 'Watching your life and mana', 'stored, not shown yet');
    await page.evaluate((s) => fakeBridge.fire('status', s), status());
    const line = await page.textContent('#last');
    assert.match(line, /^\d\d:\d\d Life flask at 42%\. Played its sound\.$/);
    await page.evaluate(() =>
      fakeBridge.fire('fired', { rule_id: 'mana-flask', rule_name: 'Mana flask', value: 0.2, mode: 'both', key: 50 }),
    );
    await page.evaluate((s) => fakeBridge.fire('status', s), status());
    assert.match(await page.textContent('#last'), /^\d\d:\d\d Mana flask at 20%\. Pressed 2\. Played its sound\.$/);
    // Not playing: the waiting line instead.
    await page.evaluate((s) => fakeBridge.fire('status', s), status({ game_state: 'loading' }));
    assert.equal(await page.textContent('#last'), 'Waiting for your life and mana');
    await page.evaluate((s) => fakeBridge.fire('status', s), status({ armed: false }));
    assert.equal(await page.textContent('#last'), 'Stopped. Nothing will trigger.');
    assert.equal(await page.textContent('#arm'), 'Start  Ctrl+9');
  }));

test('the waiting box says why the globes are not shown', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    const waiting = async (fields) => {
      await page.evaluate((s) => fakeBridge.fire('status', s), status(fields));
      await page.waitForTimeout(250);
      return page.evaluate(() => [
        document.getElementById('waiting').hidden,
        document.querySelector('#waiting h2').textContent,
      ]);
    };
    assert.deepEqual(await waiting({ game: null, game_state: 'not_started', minimized: true }), [
      false,
      'The game is minimized',
    ]);
    assert.deepEqual(await waiting({ game: 'PathOfExile.exe', game_state: 'loading' }), [
      false,
      "Your life and mana aren't on screen",
    ]);
    assert.deepEqual(await waiting({ game: null, game_state: 'not_started' }), [
      false,
      "Path of Exile 2 isn't running",
    ]);
    assert.deepEqual(await waiting({ game: 'PathOfExile.exe', game_state: 'loading', hud_detected: false }), [
      false,
      'Waiting for the game to load',
    ]);
    assert.deepEqual((await waiting({}))[0], true);
  }));

test('the welcome guide opens at start, sets welcomed when closed and points at the picked control', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { config: { welcomed: false } });
    await page.waitForSelector('#hello[open]');
    assert.deepEqual(await page.$$eval('#firsts .first .way', (tags) => tags.map((t) => t.textContent)), [
      'Ctrl+D',
      'Pick a sound',
      'Open Market',
    ]);
    await page.click('#firsts .first:nth-child(2)');
    await page.waitForSelector('.hint');
    assert.equal(await page.evaluate(() => document.getElementById('hello').open), false);
    assert.equal((await calls(page, 'welcomed')).length, 1);
    assert.equal(await page.textContent('.hint h3'), 'What should happen?');
    assert.equal(
      await page.evaluate(() => document.querySelector('#levels .panel').classList.contains('pointed')),
      true,
    );
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Got it');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.querySelector('.hint'));
    assert.equal(await page.evaluate(() => document.querySelector('.pointed')), null);

    // Again from the Settings tab; Escape closes it and nothing more is sent.
    await page.click('#tab-settings');
    await page.waitForFunction(() => document.getElementById('live').hidden);
    await page.getByRole('button', { name: 'Show' }).click();
    await page.waitForSelector('#hello[open]');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('hello').open);
    assert.equal((await calls(page, 'welcomed')).length, 1);

    // The price card goes back to the Auto helper tab and points at the price row.
    await page.getByRole('button', { name: 'Show' }).click();
    await page.click('#firsts .first:nth-child(1)');
    await page.waitForSelector('.hint');
    assert.equal(await page.evaluate(() => App.view), 'live');
    assert.equal(
      await page.textContent('.hint p'),
      'Point at an item and press Ctrl+D. Its price shows up next to it.',
    );
    // A tab change removes the hint.
    await page.click('#tab-builds');
    await page.waitForFunction(() => !document.querySelector('.hint'));
    assert.deepEqual(page.problems, []);
  }));

test('the welcome dialog closed with Escape at start sets welcomed', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { config: { welcomed: false } });
    await page.waitForSelector('#hello[open]');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => App.cfg.welcomed === true);
    assert.equal((await calls(page, 'welcomed')).length, 1);
  }));

test('a start that fails still shows the page with the start toast', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { extra: { get_config: { error: 'broken' } } });
    assert.equal(await page.textContent('#toast'), "Brindlet couldn't start. Quit it and open it again.");
  }));

test('league selectors offer Standard until the league list comes, then keep the set league', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { extra: { leagues: { ok: [] } } });
    const shown = () =>
      page.$$eval('select.league', (all) => all.map((s) => [[...s.options].map((o) => o.value), s.value]));
    // The Auto helper tab's, the Market tab's and the Settings tab's.
    assert.deepEqual(await shown(), [
      [['Standard'], 'Standard'],
      [['Standard'], 'Standard'],
      [['Standard'], 'Standard'],
    ]);
    await page.evaluate(() => {
      fakeBridge.answers.leagues = { ok: ['Dawn', 'Hardcore Dawn', 'Standard'] };
      fakeBridge.fire('leagues', null);
    });
    await page.waitForFunction(() => document.querySelector('select.league').options.length === 3);
    assert.deepEqual((await shown())[0], [['Dawn', 'Hardcore Dawn', 'Standard'], 'Dawn']);

    await page.selectOption('#live select.league', 'Hardcore Dawn');
    assert.equal(await page.evaluate(() => App.cfg.price.league), 'Hardcore Dawn');
    assert.deepEqual((await shown())[1][1], 'Hardcore Dawn', 'every selector follows');
    const saves = await savesSettled(page);
    assert.equal(saves.length, 1);
    assert.equal(saves[0].config.price.league, 'Hardcore Dawn');
  }));

async function openSettingsPane(page, index) {
  await page.click('#tab-settings');
  await page.waitForFunction(() => document.getElementById('live').hidden);
  await page.click('#settings-part-' + index);
  await page.waitForSelector('#settings-pane-' + index + ':not([hidden])');
}

test('the key-pressing switch asks first; off turns pressing triggers into sound only', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    await openSettingsPane(page, 2);
    const pressSwitch = page.getByRole('switch', { name: 'Let the app press keys for you' });
    await pressSwitch.click();
    await questionShown(page, '#settings-pane-2 .slot');
    await page.click('#settings-pane-2 >> text="Don\'t press keys"');
    assert.equal(await pressSwitch.getAttribute('aria-checked'), 'false');
    assert.equal(await page.evaluate(() => App.cfg.autopress_acknowledged), false);

    await questionGone(page, '#settings-pane-2 .slot');
    await pressSwitch.click();
    await questionShown(page, '#settings-pane-2 .slot');
    await page.click('#settings-pane-2 >> text="Let the app press keys"');
    await page.waitForFunction(() => App.cfg.autopress_acknowledged === true);
    assert.equal(await pressSwitch.getAttribute('aria-checked'), 'true');
    await page.evaluate(() => {
      App.cfg.rules[0].mode = 'auto_press';
      App.cfg.rules[1].mode = 'both';
    });
    await pressSwitch.click();
    assert.deepEqual(await page.evaluate(() => App.cfg.rules.map((r) => r.mode)), [
      'alert_only',
      'alert_only',
      'disabled',
    ]);
    assert.equal(await page.evaluate(() => App.cfg.autopress_acknowledged), false);
  }));

test('volume 0 shows Off; Reset asks, then stores the default triggers', () =>
  withContext(run.browser, async (context) => {
    const fresh = answers().get_config.ok;
    const page = await openMain(context, {
      config: { rules: [fresh.rules[1]] },
      extra: { reset_rules_to_defaults: { ok: fresh } },
    });
    await openSettingsPane(page, 2);
    const volume = page.getByRole('slider', { name: 'Volume' });
    await volume.focus();
    await page.keyboard.press('Home');
    assert.equal(await page.textContent('#settings-pane-2 .volume .value'), 'Off');
    assert.equal(await volume.getAttribute('aria-valuetext'), 'Off');
    assert.equal(await page.evaluate(() => App.cfg.volume), 0);
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'play_sound'));
    assert.deepEqual((await calls(page, 'play_sound')).pop(), { sound: 'chime', volume: 0 });

    await page.getByRole('button', { name: 'Reset', exact: true }).click();
    await page.waitForSelector('#ask[open]');
    assert.equal(await page.textContent('#ask-title'), 'Reset your triggers?');
    await page.click('#ask-buttons >> text="Keep mine"');
    assert.equal(await page.evaluate(() => App.cfg.rules.length), 1);
    await page.getByRole('button', { name: 'Reset', exact: true }).click();
    await page.click('#ask-buttons >> text="Reset"');
    await page.waitForFunction(() => document.getElementById('toast').textContent === 'Triggers reset');
    assert.deepEqual(await page.evaluate(() => App.cfg.rules.map((r) => r.id)), [
      'life-flask',
      'mana-flask',
      'energy-shield',
    ]);
    const saves = await calls(page, 'save_config');
    assert.deepEqual(
      saves.pop().config.rules.map((r) => r.id),
      ['life-flask', 'mana-flask', 'energy-shield'],
    );
  }));

test('a new language is stored and the page comes back on the Settings tab', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    await openSettingsPane(page, 0);
    const reloaded = page.waitForEvent('load');
    await page.selectOption('#settings-pane-0 select[aria-label="Language"]', 'fr');
    await reloaded;
    await page.waitForFunction(() => document.body.classList.contains('ready') && App.view === 'settings');
    assert.equal(await page.evaluate(() => [LANG, localStorage.getItem('language')].join()), 'fr,fr');
    assert.equal(await page.evaluate(() => sessionStorage.getItem('carried')), null);
  }));

// The test server puts its small fixture tables in place of the program's;
// this context gets the program's own table of the language instead.
async function ownTable(context, code) {
  const file = path.resolve(__dirname, '../../../ui/lang', code + '.js');
  await context.route('**/lang/' + code + '.js', (route) =>
    route.fulfill({ path: file, contentType: 'text/javascript' }),
  );
}

test('a refused start with the game shows the desktop text in the page language and turns the switch back off', async () => {
  const refused = "Your desktop didn't allow this change. Try again later.";
  const cases = [
    // [languages, toast]
    [['en-GB'], refused],
    [['de-DE'], 'Dein Desktop hat diese Änderung nicht erlaubt. Versuch es später erneut.'],
  ];
  for (const [languages, shown] of cases) {
    await withContext(run.browser, async (context) => {
      await ownTable(context, 'de');
      const page = await openMain(context, { languages, extra: { start_with_game: { error: refused } } });
      await openSettingsPane(page, 0);
      const name = await page.evaluate(() => tr('Start with the game'));
      await page.getByRole('switch', { name }).click();
      await page.waitForFunction(() => document.getElementById('toast').classList.contains('on'));
      assert.equal(await page.textContent('#toast'), shown, languages[0]);
      assert.equal(await page.evaluate(() => document.getElementById('toast').classList.contains('bad')), true);
      await page.waitForFunction(
        (n) =>
          document.querySelector(`#settings-pane-0 [role="switch"][aria-label="${n}"]`).getAttribute('aria-checked') ===
          'false',
        name,
      );
      assert.deepEqual(await calls(page, 'start_with_game'), [{ on: true }]);
      assert.deepEqual(page.problems, []);
    });
  }
});

test('a start that fails after the settings came still draws the tabs from them', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { extra: { get_status: { error: 'Command get_status not found' } } });
    assert.equal(await page.textContent('#toast'), "Brindlet couldn't start. Quit it and open it again.");
    assert.equal(await page.textContent('#levels .life .muted'), 'Triggers at 50%');
    assert.equal(await page.textContent('#levels .life .btn.key'), '1');
  }));

// A live_view answer: two crops of w × h, the life crop red, the mana crop blue.
function liveBytes(w, h, covered = [0, 0]) {
  const head = new Float32Array([w, h, w / 2, h / 2, h / 3, covered[0], w, h, w / 2, h / 2, h / 3, covered[1]]);
  const bytes = [...new Uint8Array(head.buffer)];
  for (const colour of [
    [200, 0, 0],
    [0, 0, 200],
  ]) {
    for (let i = 0; i < w * h; i++) bytes.push(...colour, 255);
  }
  return bytes;
}

test('the live picture fills the figures; a short answer changes nothing', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, {
      config: { game_picture: true },
      extra: { live_view: { bytes: liveBytes(6, 4, [0, 1]) } },
    });
    await page.waitForFunction(() => document.querySelector('.globe.life canvas').width === 6);
    const got = await page.evaluate(() => {
      const figures = [...document.querySelectorAll('.globe')];
      const pixel = (f) => [...f.querySelector('canvas').getContext('2d').getImageData(1, 1, 1, 1).data];
      return figures.map((f) => [
        f.classList.contains('seen'),
        f.classList.contains('drawn'),
        f.classList.contains('covered'),
        pixel(f),
      ]);
    });
    assert.deepEqual(got, [
      [true, false, false, [200, 0, 0, 255]],
      [true, false, true, [0, 0, 200, 255]],
    ]);
    // The line sits at the life level over the crop's geometry.
    assert.equal(await page.getAttribute('.globe.life .marks', 'viewBox'), '0 0 6 4');

    // Calls on their way may still bring the old answer: wait for two more
    // after the switch, then two more after the widths change.
    const liveCalls = () => page.evaluate(() => fakeBridge.calls.filter((c) => c.name === 'live_view').length);
    const twoMore = async () => {
      const n = await liveCalls();
      await page.waitForFunction((m) => fakeBridge.calls.filter((c) => c.name === 'live_view').length >= m, n + 2);
    };
    await page.evaluate((bytes) => (fakeBridge.answers.live_view = { bytes }), liveBytes(1, 1).slice(0, 48));
    await twoMore();
    await page.evaluate(() => {
      for (const c of document.querySelectorAll('.globe canvas')) c.width = 9;
    });
    await twoMore();
    assert.deepEqual(await page.$$eval('.globe canvas', (all) => all.map((c) => c.width)), [9, 9]);

    // Turning the picture off goes back to the drawing.
    await page.click('#game-picture');
    await page.waitForFunction(() => document.querySelector('.globe.life').classList.contains('drawn'));
    assert.equal(await page.evaluate(() => App.cfg.game_picture), false);
  }));

test('playing without found globes opens the notice only after two seconds', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    const lostOpen = () => page.evaluate(() => document.getElementById('lost').classList.contains('open'));
    await page.evaluate((s) => fakeBridge.fire('status', s), status({ hud_detected: false }));
    assert.equal(await lostOpen(), false);
    await page.waitForTimeout(2100);
    await page.evaluate((s) => fakeBridge.fire('status', s), status({ hud_detected: false }));
    assert.equal(await lostOpen(), true);
    await page.evaluate((s) => fakeBridge.fire('status', s), status());
    assert.equal(await lostOpen(), false);
  }));

test('a skill slot watched, switched off and on keeps its settings and moves to the end', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, { extra: { skill_keys: { ok: [1, 5, 2, 0, 69, 82, 84, 70] } } });
    // A key of 0 becomes 0x31 + slot: the fourth slot shows 4.
    await page.waitForFunction(() => document.querySelectorAll('.skill-slot .slot-key')[3].textContent === '4');
    await page.click('.skill-slot:nth-child(4)');
    assert.equal(await page.textContent('.skill-panel h3'), 'Skill on 4');
    await page.locator('.skill-panel').getByRole('radio', { name: 'Both' }).click();
    await questionShown(page, '.skill-panel > .slot');
    await page.click('.skill-panel >> text="Let the app press 4"');
    await page.waitForFunction(() => App.cfg.rules.some((r) => r.condition.kind === 'skill'));
    const rule = () =>
      page.evaluate(() => {
        const i = App.cfg.rules.findIndex((r) => r.condition.kind === 'skill');
        return i < 0 ? null : [i, App.cfg.rules[i].id, App.cfg.rules[i].key, App.cfg.rules[i].mode];
      });
    assert.deepEqual(await rule(), [3, 'skill-4', 0x34, 'both']);
    await page.evaluate(() => App.cfg.rules.push({ ...App.cfg.rules[0], id: 'other' }));
    const watch = page.locator('.skill-panel').getByRole('switch', { name: 'Watch this skill' });
    await watch.click();
    assert.equal(await rule(), null);
    assert.equal(await page.evaluate(() => document.querySelector('.skill-settings').classList.contains('idle')), true);
    await watch.click();
    assert.deepEqual(await rule(), [4, 'skill-4', 0x34, 'both']);
    assert.equal(
      await page.evaluate(() => document.querySelectorAll('.skill-slot')[3].classList.contains('watched')),
      true,
    );
  }));

test('skill pictures are drawn from their RGB bytes; empty slots are marked', () =>
  withContext(run.browser, async (context) => {
    const rgb = Buffer.from(Array.from({ length: 16 }, () => [10, 200, 30]).flat()).toString('base64');
    const page = await openMain(context, {
      extra: {
        skills_view: {
          ok: [
            { picture: rgb, empty: true },
            { picture: '', empty: false },
          ],
        },
      },
    });
    await page.waitForFunction(() => document.querySelector('.skill-slot').classList.contains('seen'));
    const got = await page.evaluate(() => {
      const [first, second] = document.querySelectorAll('.skill-slot');
      const canvas = first.querySelector('canvas');
      return [
        canvas.width,
        [...canvas.getContext('2d').getImageData(2, 2, 1, 1).data],
        first.classList.contains('empty'),
        second.classList.contains('seen'),
        second.classList.contains('empty'),
      ];
    });
    assert.deepEqual(got, [4, [10, 200, 30, 255], true, false, false]);
  }));

test('closed slots take no room, also after a question was answered', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context);
    const heights = () =>
      page.$$eval('#lost, #live-ban', (all) => all.map((s) => Math.round(s.getBoundingClientRect().height)));
    assert.deepEqual(await heights(), [0, 0]);
    await page.locator('#levels .life').getByRole('radio', { name: 'Press 1' }).click();
    await questionShown(page, '#live-ban');
    assert.ok((await heights())[1] > 50);
    await page.click('#live-ban >> text="Don\'t press keys"');
    await page.waitForFunction(() => document.getElementById('live-ban').getBoundingClientRect().height === 0);
    assert.equal(await page.evaluate(() => document.getElementById('live-ban').inert), true);
  }));

test('a league list that cannot be had at start leaves the set league in the selectors', () =>
  withContext(run.browser, async (context) => {
    const page = await openMain(context, {
      config: { price: { ...answers().get_config.ok.price, league: 'Dawn' } },
      extra: { leagues: { error: 'Command leagues not found' } },
    });
    assert.deepEqual(await page.$$eval('select.league', (all) => all.map((s) => s.value)), ['Dawn', 'Dawn', 'Dawn']);
    assert.equal(await page.evaluate(() => document.getElementById('toast').classList.contains('on')), false);
    // The loops of the tab still start.
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'skill_keys'));
  }));
