// The Builds tab against a stand-in backend: the view drawn from a
// builds_view answer (stage path, weapon sets, doll and side panel), the
// commands its controls send, the market finder asking once per piece, the
// build list, the add popover, the game's builds popover with its file
// chooser, failures shown where they belong, resting while nothing changes,
// and screenshots in English and German.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, openPage, withContext } = require('../support');
const { answers, formatKeys, KEY_NAMES } = require('../main-page');

const run = suite();

const SHOTS = process.env.BRINDLET_SHOTS || path.join(__dirname, '..', '..', '..', 'build', 'page-shots');

function piece(slot, fields = {}) {
  return {
    slot,
    class: null,
    base: null,
    unique: null,
    level: null,
    mods: [],
    worn: null,
    marked: false,
    has: false,
    have: 0,
    of: 1,
    ...fields,
  };
}

const mod = (text, met) => ({ text, met });

// The gear of the second stage of a bow build: a bow and quiver in set 1,
// a worn chest meeting 3 of 5 lines, a marked helmet, a had unique ring.
function actTwoGear() {
  return [
    piece('weapon1', {
      class: 'Bows',
      base: 'Recurve Bow',
      level: 16,
      mods: [mod('Adds 12 to 24 Physical Damage', false), mod('+2.5% to Critical Hit Chance', false)],
      of: 2,
    }),
    piece('offhand1', { class: 'Quivers', base: 'Fire Quiver', mods: [mod('+40 to maximum Life', false)] }),
    piece('body', {
      class: 'Body Armours',
      base: 'Hunter Hood',
      mods: [
        mod('+60 to maximum Life', true),
        mod('+20% to Fire Resistance', true),
        mod('+20% to Cold Resistance', true),
        mod('+120 to Evasion Rating', false),
        mod('+20% to Lightning Resistance', false),
      ],
      worn: 'Dusk Shroud',
      have: 3,
      of: 5,
    }),
    piece('helmet', {
      class: 'Helmets',
      base: 'Leather Cap',
      mods: [mod('+30 to maximum Life', false)],
      marked: true,
      has: true,
    }),
    piece('ring1', { class: 'Rings', base: 'Iron Ring', unique: 'Blackflame', worn: 'Blackflame', has: true, have: 1 }),
    piece('boots', { class: 'Boots', base: 'Suede Bracers', mods: [mod('20% increased Movement Speed', false)] }),
    piece('life_flask', { class: 'Life Flasks', base: 'Medium Life Flask' }),
    piece('charm1', { class: 'Charms', base: 'Thawing Charm' }),
  ];
}

function buildView(fields = {}) {
  return {
    id: 4,
    name: 'Storm Bow',
    class: 'Deadeye',
    author: 'Ziz',
    guide: true,
    stage: 1,
    stages: [
      { name: 'Act 1', have: 4, of: 4 },
      { name: 'Act 2', have: 2, of: 8 },
      { name: '', have: 0, of: 11 },
    ],
    gear: actTwoGear(),
    ...fields,
  };
}

function row(id, name, fields = {}) {
  return { id, name, class: 'Deadeye', level: 38, source: 'game', stages: 3, ...fields };
}

function view(fields = {}) {
  return {
    unread: false,
    full: false,
    all: [
      row(4, 'Storm Bow'),
      row(7, 'Spark Witch', { class: 'Stormweaver', level: 90, source: 'path_of_building', stages: 1 }),
      row(9, 'My build', { class: null, level: null, source: 'setup', stages: 0 }),
    ],
    build: buildView(),
    ...fields,
  };
}

const LIFE = {
  id: 'explicit.stat_3299347043',
  text: '+# to maximum Life',
  kind: 'explicit',
  min: 60,
  max: null,
  enabled: true,
};
const FIRE = {
  id: 'explicit.stat_3372524247',
  text: '+#% to Fire Resistance',
  kind: 'explicit',
  min: 20,
  max: null,
  enabled: true,
};
const HOOD = {
  text: '',
  filters: { type: { min: null, max: null, option: 'Hunter Hood' } },
  stats: [LIFE, FIRE],
  sort: null,
};

function builds(extra = {}) {
  return {
    builds_view: { ok: view() },
    price_past: { ok: { saved: [], recent: [] } },
    builds_stage: { ok: null },
    builds_mark: { ok: null },
    builds_take_off: { ok: null },
    builds_switch: { ok: null },
    builds_rename: { ok: null },
    builds_remove: { ok: null },
    builds_guide: { ok: null },
    builds_market: { ok: HOOD },
    builds_found: { ok: { game: [], planner: [] } },
    builds_add: { ok: null },
    builds_add_code: { ok: null },
    build_files: { ok: { here: [], downloads: [] } },
    build_files_add: { ok: null },
    build_files_take: { ok: null },
    build_files_rename: { ok: null },
    build_files_remove: { ok: null },
    build_files_folder: { ok: null },
    builds_site: { ok: null },
    market_mods: { ok: [] },
    ...extra,
  };
}

async function settled(page) {
  await page.waitForFunction(
    () => document.getAnimations().filter((a) => a.effect.getTiming().iterations !== Infinity).length === 0,
  );
}

async function openBuilds(context, options = {}) {
  const page = await openPage(context, run.server, '/index.html', {
    bridge: answers({ config: options.config || {}, extra: builds(options.extra) }),
    scripts: [[formatKeys, KEY_NAMES]],
    languages: options.languages || ['en-GB'],
  });
  await page.setViewportSize({ width: options.width || 1280, height: options.height || 900 });
  await page.waitForFunction(() => document.body.classList.contains('ready'));
  await page.click('#tab-builds');
  await page.waitForFunction(() => App.view === 'builds' && document.getElementById('live').hidden);
  await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'price_past'));
  await settled(page);
  return page;
}

const fire = (page, name, payload) => page.evaluate(([n, p]) => fakeBridge.fire(n, p), [name, payload]);
const calls = (page, name) =>
  page.evaluate((n) => fakeBridge.calls.filter((c) => c.name === n).map((c) => c.args[0]), name);
const answer = (page, name, value) => page.evaluate(([n, v]) => (fakeBridge.answers[n] = v), [name, value]);
const texts = (page, selector) =>
  page.evaluate((s) => [...document.querySelectorAll(s)].map((n) => n.textContent.trim()), selector);
const labels = (page, selector) =>
  page.evaluate((s) => [...document.querySelectorAll(s)].map((n) => n.getAttribute('aria-label')), selector);

// Sends the "builds" event with a new view and waits until it is drawn.
async function newView(page, next) {
  const before = (await calls(page, 'builds_view')).length;
  await answer(page, 'builds_view', { ok: next });
  await fire(page, 'builds', null);
  await page.waitForFunction((n) => fakeBridge.calls.filter((c) => c.name === 'builds_view').length > n, before);
  await page.waitForTimeout(50);
  await settled(page);
}

test('the view is drawn from the builds_view answer: header, stage path, doll and the picked piece', () =>
  withContext(run.browser, async (context) => {
    const page = await openBuilds(context);
    assert.equal(await page.textContent('#builds .picker .name'), 'Storm Bow');
    assert.equal(
      await page.textContent('#builds .picker .line'),
      'Deadeye, level 38',
      'the level comes from the row of all',
    );
    assert.equal(await page.textContent('#builds .head .author'), 'Guide by Ziz');
    assert.equal(await page.isVisible('#builds .head .about .btn'), true, 'the build has a guide');

    // The stage path: a nameless stage is numbered; the current one is marked.
    assert.deepEqual(await texts(page, '#builds .path .step'), ['Act 1', 'Act 2', 'Stage 3']);
    assert.deepEqual(
      await page.evaluate(() =>
        [...document.querySelectorAll('#builds .path .step')].map((s) => [
          s.classList.contains('done'),
          s.getAttribute('aria-current'),
          s.dataset.tip,
        ]),
      ),
      [
        [true, null, 'You have 4 of 4 items'],
        [false, 'step', 'You have 2 of 8 items'],
        [false, null, 'You have 0 of 11 items'],
      ],
    );
    assert.equal(
      await page.evaluate(() => document.querySelector('#builds .path .track').style.getPropertyValue('--share')),
      '0.5',
    );

    // The doll: a cell per slot, states in the labels, the worn count in a corner.
    const cells = await page.evaluate(() =>
      Object.fromEntries(
        [...document.querySelectorAll('#builds .cell')].map((c) => [
          c.dataset.slot,
          [
            c.getAttribute('aria-label'),
            c.disabled,
            c.className.replace(/^cell \S+ ?/, ''),
            c.querySelector('.worn').textContent,
          ],
        ]),
      ),
    );
    assert.deepEqual(cells.body, ['Body armour, 3 of 5 mods', false, 'part', '3/5']);
    assert.deepEqual(cells.helmet, ['Helmet, You have it', false, 'have', '']);
    assert.deepEqual(cells.ring1, ['Left ring, You have it', false, 'have', '']);
    assert.deepEqual(cells.gloves, ['Gloves, Not needed', true, '', '']);
    assert.deepEqual(cells.weapon1, ['Weapon, Missing', false, '', '']);
    assert.deepEqual(cells.weapon2.slice(0, 3), ['Weapon, second set, Not needed', true, 'away']);
    assert.equal(await page.isVisible('#builds .sets'), false, 'only set 1 has hand pieces');
    assert.equal(await page.textContent('#builds .count'), 'You have 2 of 8 items for this stage');
    // A bow draws as a bow and a quiver as a quiver, not as the slots' blade and shield.
    assert.equal(
      await page.evaluate(() => document.querySelector('#builds .cell.weapon1 path').getAttribute('d')),
      await page.evaluate(() => BuildsSlots.DRAWINGS.bow[0][0]),
    );

    // The first piece not had is picked: the bow.
    assert.deepEqual(await labels(page, '#builds .cell[aria-pressed="true"]'), ['Weapon, Missing']);
    assert.equal(await page.textContent('#builds .piece h3'), 'Weapon');
    assert.equal(await page.textContent('#builds .piece .wanted.rare'), 'Recurve Bow');
    assert.equal(await page.textContent('#builds .piece .from'), 'From level 16');
    assert.equal(
      await page.textContent('#builds .piece .words'),
      'Got one? Point at it in the game, press Ctrl+D and click "I wear this now".',
    );
    assert.deepEqual(await texts(page, '#builds .piece .bar-row button'), ['Find it on the market', 'Mark as done']);

    // A worn piece with 3 of 5 mods lists the unmet ones with warning bullets.
    await page.click('#builds .cell.body');
    assert.equal(await page.textContent('#builds .piece .words'), 'You wear Dusk Shroud. It has 3 of 5 mods.');
    assert.deepEqual(
      await page.evaluate(() => [...document.querySelectorAll('#builds .piece .wants li')].map((li) => li.className)),
      ['met', 'met', 'met', 'miss', 'miss'],
    );
    assert.deepEqual(await texts(page, '#builds .piece .bar-row button'), [
      'Find it on the market',
      'Mark as done',
      'Not worn anymore',
    ]);
    await page.click('#builds .piece button:has-text("Not worn anymore")');
    await page.click('#builds .piece button:has-text("Mark as done")');

    // A marked piece: all mods met, "Not done" and no "Not worn anymore".
    await page.click('#builds .cell.helmet');
    assert.equal(await page.textContent('#builds .piece .words'), 'You marked it as done.');
    assert.deepEqual(
      await page.evaluate(() => [...document.querySelectorAll('#builds .piece .wants li')].map((li) => li.className)),
      ['met'],
    );
    assert.deepEqual(await texts(page, '#builds .piece .bar-row button'), ['Find it on the market', 'Not done']);
    await page.click('#builds .piece button:has-text("Not done")');

    // A unique shows its name, with the base below.
    await page.click('#builds .cell.ring1');
    assert.deepEqual(
      [await page.textContent('#builds .piece .wanted.unique'), await page.textContent('#builds .piece .base')],
      ['Blackflame', 'Iron Ring'],
    );
    assert.equal(await page.textContent('#builds .piece .words'), 'You wear Blackflame.');

    await page.click('#builds .path .step:has-text("Maps"), #builds .path .step:has-text("Stage 3")');
    await page.click('#builds .head .about .btn');
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'builds_guide'));
    assert.deepEqual(await calls(page, 'builds_take_off'), [{ id: 4, slot: 'body' }]);
    assert.deepEqual(await calls(page, 'builds_mark'), [
      { id: 4, slot: 'body', on: true },
      { id: 4, slot: 'helmet', on: false },
    ]);
    assert.deepEqual(await calls(page, 'builds_stage'), [{ id: 4, stage: 2 }]);
    assert.deepEqual(await calls(page, 'builds_guide'), [{ id: 4 }]);
    assert.deepEqual(page.problems, []);
  }));

test('the picked slot stays through a new view of the same stage and is picked again on another stage', () =>
  withContext(run.browser, async (context) => {
    const page = await openBuilds(context);
    await page.click('#builds .cell.boots');
    // Marking done comes back as a "builds" event with the new view.
    const marked = view();
    marked.build.gear.find((p) => p.slot === 'boots').marked = true;
    marked.build.gear.find((p) => p.slot === 'boots').has = true;
    await newView(page, marked);
    assert.deepEqual(await labels(page, '#builds .cell[aria-pressed="true"]'), ['Boots, You have it']);
    assert.equal(await page.textContent('#builds .piece .words'), 'You marked it as done.');

    // The next stage: the pick goes to its first piece not had.
    const next = view({
      build: buildView({
        stage: 2,
        gear: [piece('helmet', { has: true, marked: true }), piece('belt', { base: 'Heavy Belt' })],
      }),
    });
    await newView(page, next);
    assert.deepEqual(await labels(page, '#builds .cell[aria-pressed="true"]'), ['Belt, Missing']);
    assert.equal(
      await page.evaluate(() => document.querySelector('#builds .path .track').style.getPropertyValue('--share')),
      '1',
    );

    // A build of one stage: no path, and the count without "for this stage".
    await newView(
      page,
      view({
        build: buildView({
          id: 7,
          name: 'Spark Witch',
          stage: 0,
          stages: [{ name: '', have: 0, of: 1 }],
          gear: [piece('amulet', { base: 'Lapis Amulet' })],
        }),
      }),
    );
    assert.equal(await page.isVisible('#builds .path'), false);
    assert.equal(await page.textContent('#builds .count'), 'You have 0 of 1 items');

    // A build without gear: the bare board and its words.
    await newView(
      page,
      view({
        build: buildView({ id: 9, name: 'My build', stage: 0, stages: [], gear: [], guide: false, author: null }),
      }),
    );
    assert.equal(await page.isVisible('#builds .doll'), false);
    assert.equal(await page.evaluate(() => document.querySelector('#builds .board').classList.contains('bare')), true);
    assert.equal(await page.textContent('#builds .piece h3'), 'No gear in this build');
    assert.equal(await page.isVisible('#builds .head .about .btn'), false, 'no guide link');
    assert.deepEqual(page.problems, []);
  }));

test('weapon sets: set 2 alone shows without the choice, two sets offer it and move the pick', () =>
  withContext(run.browser, async (context) => {
    const onlySecond = view({
      build: buildView({ gear: [piece('weapon2', { base: 'Short Bow' }), piece('helmet', { base: 'Leather Cap' })] }),
    });
    const page = await openBuilds(context, { extra: { builds_view: { ok: onlySecond } } });
    assert.equal(await page.isVisible('#builds .sets'), false);
    assert.deepEqual(
      await page.evaluate(() => [...document.querySelectorAll('#builds .cell.away')].map((c) => c.dataset.slot)),
      ['weapon1', 'offhand1'],
    );

    // The next stage, so that the pick is made again.
    const both = view({
      build: buildView({
        stage: 2,
        gear: [
          piece('weapon1', { base: 'Recurve Bow' }),
          piece('offhand1', { base: 'Fire Quiver', has: true, marked: true }),
          piece('weapon2', { base: 'Long Bow', has: true, marked: true }),
          piece('offhand2', { base: 'Sacral Quiver', has: true, marked: true }),
          piece('helmet', { base: 'Leather Cap' }),
        ],
      }),
    });
    await newView(page, both);
    assert.equal(await page.isVisible('#builds .sets'), true);
    assert.deepEqual(await labels(page, '#builds .sets button'), ['Weapon set 1', 'Weapon set 2, You have it']);
    assert.deepEqual(
      await page.evaluate(() =>
        [...document.querySelectorAll('#builds .cell.away')].map((c) => [c.dataset.slot, c.inert]),
      ),
      [
        ['weapon2', true],
        ['offhand2', true],
      ],
    );
    assert.deepEqual(await labels(page, '#builds .cell[aria-pressed="true"]'), ['Weapon, Missing']);
    await page.click('#builds .sets button:has-text("Weapon set 2")');
    assert.deepEqual(
      await labels(page, '#builds .cell[aria-pressed="true"]'),
      ['Weapon, second set, You have it'],
      'weapon1 moves to weapon2',
    );
    assert.deepEqual(
      await page.evaluate(() => [...document.querySelectorAll('#builds .cell.away')].map((c) => c.dataset.slot)),
      ['weapon1', 'offhand1'],
    );
    assert.equal(await page.textContent('#builds .piece .wanted'), 'Long Bow');
    assert.deepEqual(page.problems, []);
  }));

test('the market finder asks builds_market once per piece until "mods", keeps switched-off mods and hands the search to the Market tab', () =>
  withContext(run.browser, async (context) => {
    const page = await openBuilds(context);
    await page.click('#builds .cell.body');
    const find = '#builds .piece button:has-text("Find it on the market")';
    await page.click(find);
    await page.waitForSelector('#builds .finder .filter');
    assert.equal(await page.textContent('#builds .finder h3'), 'Hunter Hood');
    assert.equal(await page.getAttribute(find, 'aria-expanded'), 'true');
    // Fetched mods can be switched off but not removed.
    assert.equal(await page.locator('#builds .finder .filter button.remove').count(), 0);
    await page.click('#builds .finder .filter:first-child .use');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('#builds .finder').matches(':popover-open'));

    await page.click(find);
    await page.waitForSelector('#builds .finder .filter');
    assert.equal((await calls(page, 'builds_market')).length, 1, 'asked once for the same piece');
    assert.deepEqual(
      await page.evaluate(() =>
        [...document.querySelectorAll('#builds .finder .filter')].map((f) => f.classList.contains('off')),
      ),
      [true, false],
    );
    await page.keyboard.press('Escape');

    // Another slot is another search.
    await page.click('#builds .cell.boots');
    await page.click(find);
    await page.waitForSelector('#builds .finder .filter');
    assert.deepEqual(await calls(page, 'builds_market'), [
      { id: 4, slot: 'body' },
      { id: 4, slot: 'boots' },
    ]);
    await page.keyboard.press('Escape');

    // "mods" forgets the searches: the next opening asks again.
    await fire(page, 'mods', null);
    await page.click('#builds .cell.body');
    await page.click(find);
    await page.waitForSelector('#builds .finder .filter');
    assert.equal((await calls(page, 'builds_market')).length, 3);
    assert.deepEqual(
      await page.evaluate(() =>
        [...document.querySelectorAll('#builds .finder .filter')].map((f) => f.classList.contains('off')),
      ),
      [false, false],
    );

    // "Search" opens the Market tab with the search.
    await page.click('#builds .finder .go');
    await page.waitForFunction(() => App.view === 'market');
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'market_search'));
    const wanted = await page.evaluate(() => App.wanted());
    assert.deepEqual(
      wanted.stats.map((s) => [s.id, s.min, s.enabled]),
      [
        [LIFE.id, 60, true],
        [FIRE.id, 20, true],
      ],
    );
    assert.equal(await page.evaluate(() => document.querySelector('#builds .finder').matches(':popover-open')), false);

    // A failure closes the finder and shows the text.
    await page.click('#tab-builds');
    await page.waitForFunction(() => App.view === 'builds');
    await answer(page, 'builds_market', { error: "The trade site's mod list isn't here yet. Try again in a moment." });
    await page.click('#builds .cell.boots');
    await fire(page, 'mods', null);
    await page.click(find);
    await page.waitForFunction(() => document.getElementById('toast').classList.contains('on'));
    assert.equal(await page.textContent('#toast'), "The trade site's mod list isn't here yet. Try again in a moment.");
    assert.equal(await page.evaluate(() => document.querySelector('#builds .finder').matches(':popover-open')), false);
    assert.deepEqual(page.problems, []);
  }));

test('the build list switches, renames only a changed name and removes after asking', () =>
  withContext(run.browser, async (context) => {
    const page = await openBuilds(context);
    await page.click('#builds .picker');
    await page.waitForSelector('#builds .picker[aria-expanded="true"]');
    assert.deepEqual(await texts(page, '#builds .build-list .open .about'), [
      "Deadeye, level 38, 3 stages, From the game's build folder",
      'Stormweaver, level 90, From Path of Building',
      'Your own setup',
    ]);
    assert.deepEqual(
      await page.evaluate(() =>
        [...document.querySelectorAll('#builds .build-list .open')].map((b) => b.getAttribute('aria-pressed')),
      ),
      ['true', 'false', 'false'],
    );

    // The build in use only closes the list.
    await page.click('#builds .build-list .open:has-text("Storm Bow")');
    await page.waitForSelector('#builds .picker[aria-expanded="false"]');
    await page.click('#builds .picker');
    await page.click('#builds .build-list .open:has-text("Spark Witch")');
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'builds_switch'));
    assert.deepEqual(await calls(page, 'builds_switch'), [{ id: 7 }]);

    // Renaming: blanks and the same name send nothing; Escape drops.
    for (const [typed, key] of [
      ['   ', 'Enter'],
      ['Storm Bow', 'Enter'],
      ['Lost', 'Escape'],
      ['  Bow of Storms ', 'Enter'],
    ]) {
      await page.click('#builds .picker');
      await page.hover('#builds .build-list .kept:first-child');
      await page.click('#builds .build-list .kept:first-child .pen');
      await page.fill('#builds .build-list .rename', typed);
      await page.press('#builds .build-list .rename', key);
      assert.equal(
        await page.evaluate(() => document.querySelector('#builds .build-list').matches(':popover-open')),
        true,
        'the keys do not close the list',
      );
      await page.keyboard.press('Escape');
    }
    assert.deepEqual(await calls(page, 'builds_rename'), [{ id: 4, name: '  Bow of Storms ' }]);

    // Removing asks; "Keep it" sends nothing, "Remove" sends it.
    for (const button of ['Keep it', 'Remove']) {
      await page.click('#builds .picker');
      await page.click('#builds .build-list .kept:nth-child(2) .remove');
      await page.waitForSelector('#ask[open]');
      assert.equal(await page.textContent('#ask-title'), 'Remove Spark Witch?');
      await page.click('#ask-buttons button:has-text("' + button + '")');
    }
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'builds_remove'));
    assert.deepEqual(await calls(page, 'builds_remove'), [{ id: 7 }]);

    // A failed switch shows its text.
    await answer(page, 'builds_switch', {
      error: "Your builds can't be read, so nothing is changed. Restart the app.",
    });
    await page.click('#builds .picker');
    await page.click('#builds .build-list .open:has-text("My build")');
    await page.waitForFunction(() => document.getElementById('toast').classList.contains('bad'));
    assert.equal(
      await page.textContent('#toast'),
      "Your builds can't be read, so nothing is changed. Restart the app.",
    );
    assert.deepEqual(page.problems, []);
  }));

test('the empty block: no builds, builds but none in use, and an unreadable file', () =>
  withContext(run.browser, async (context) => {
    const page = await openBuilds(context, { extra: { builds_view: { ok: view({ all: [], build: null }) } } });
    assert.equal(await page.textContent('#builds .empty h2'), 'Follow a build');
    assert.deepEqual(await texts(page, '#builds .empty button'), ['Add a build', "Game's builds"]);
    assert.equal(await page.isVisible('#builds .picker'), false);
    assert.equal(await page.isVisible('#builds .head .openers'), false);
    assert.equal(await page.isVisible('#builds .board'), false);

    await newView(page, view({ build: null }));
    assert.equal(await page.textContent('#builds .empty h2'), 'Pick one of your builds');
    assert.equal(await page.textContent('#builds .picker .name'), 'No build in use');
    assert.deepEqual(await texts(page, '#builds .empty button'), ['Pick a build', "Game's builds"]);
    await page.click('#builds .empty button:has-text("Pick a build")');
    assert.equal(
      await page.evaluate(() => document.querySelector('#builds .build-list').matches(':popover-open')),
      true,
    );
    await page.keyboard.press('Escape');

    await newView(page, view({ unread: true, all: [], build: null }));
    assert.equal(await page.textContent('#builds .empty h2'), "Your builds can't be read");
    assert.equal(await page.textContent('#builds .empty p'), 'Nothing is changed. Restart the app.');
    assert.equal(await page.locator('#builds .empty button').count(), 0);
    assert.deepEqual(page.problems, []);
  }));

test('the add popover lists found builds, adds them, a code and the setup, and shows failures beside what was tried', () =>
  withContext(run.browser, async (context) => {
    const found = {
      game: [
        { key: 'Storm Bow', name: 'Storm Bow', class: 'Deadeye', level: 38, stages: 3, known: true, trouble: null },
      ],
      planner: [
        {
          key: 'league/Spark.xml',
          name: 'Spark',
          class: 'Stormweaver',
          level: 90,
          stages: 1,
          known: false,
          trouble: null,
        },
        {
          key: 'Broken.xml',
          name: 'Broken',
          class: null,
          level: null,
          stages: 0,
          known: false,
          trouble: "This file can't be read. Save it again in Path of Building.",
        },
      ],
    };
    const page = await openBuilds(context, { extra: { builds_found: { ok: found } } });
    await page.click('#builds .head .openers button:has-text("Add a build")');
    await page.waitForSelector('#builds .add .found-part h4');
    assert.deepEqual(await texts(page, '#builds .add h4'), [
      'From the game',
      'From Path of Building',
      'From a link or a code',
      'From your current setup',
    ]);
    assert.deepEqual(
      await page.evaluate(() =>
        [...document.querySelectorAll('#builds .add .found-part .found')].map((f) => [
          f.querySelector('.name').textContent,
          f.querySelector('.line').textContent,
          f.querySelector('button') && f.querySelector('button').getAttribute('aria-label'),
        ]),
      ),
      [
        ['Storm Bow', 'Deadeye, level 38, 3 stages', 'Read again Storm Bow'],
        ['Spark', 'Stormweaver, level 90', 'Add Spark'],
        ['Broken', "This file can't be read. Save it again in Path of Building.", null],
      ],
    );

    // A failed add shows its text after its row; the button is enabled again.
    await answer(page, 'builds_add', { error: 'You have 30 builds. Remove one first.' });
    await page.click('#builds .add button[aria-label="Add Spark"]');
    await page.waitForSelector('#builds .add .trouble');
    assert.equal(
      await page.evaluate(
        () => document.querySelector('#builds .add .trouble').previousElementSibling.querySelector('.name').textContent,
      ),
      'Spark',
    );
    assert.equal(await page.isDisabled('#builds .add button[aria-label="Add Spark"]'), false);

    // A blank code sends nothing; Enter adds a code, whose failure replaces the earlier one.
    await answer(page, 'builds_add_code', { error: "There's no Path of Building code behind this link." });
    await page.fill('#builds .add .code', '   ');
    await page.press('#builds .add .code', 'Enter');
    await page.fill('#builds .add .code', 'https://pobb.in/abc');
    await page.press('#builds .add .code', 'Enter');
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'builds_add_code'));
    await page.waitForFunction(
      () =>
        document.querySelectorAll('#builds .add .trouble').length === 1 &&
        document.querySelector('#builds .add .trouble').previousElementSibling.classList.contains('code-row'),
    );
    assert.deepEqual(await texts(page, '#builds .add .trouble'), [
      "There's no Path of Building code behind this link.",
    ]);
    assert.deepEqual(await calls(page, 'builds_add_code'), [{ text: 'https://pobb.in/abc' }]);

    // Success closes the popover.
    await answer(page, 'builds_add', { ok: null });
    await page.click('#builds .add .found:has-text("Your triggers and saved searches") button');
    await page.waitForFunction(() => !document.querySelector('#builds .add').matches(':popover-open'));
    assert.deepEqual(await calls(page, 'builds_add'), [
      { from: 'path_of_building', key: 'league/Spark.xml' },
      { from: 'setup', key: 'My build' },
    ]);

    // Nothing found, or a failure: both lists say so.
    await answer(page, 'builds_found', { error: 'no' });
    await page.click('#builds .head .openers button:has-text("Add a build")');
    await page.waitForSelector('#builds .add .found-part h4');
    assert.deepEqual(await texts(page, '#builds .add .found-part .none'), [
      "No builds in the game's build folder.",
      'No builds found on this PC.',
    ]);
    assert.deepEqual(page.problems, []);
  }));

test("the game's builds popover: rows, follow, rename, remove after asking, downloads and chosen files", () =>
  withContext(run.browser, async (context) => {
    const here = [
      {
        files: ['Act 1.build', 'Act 2.build', 'Maps.build'],
        name: 'Storm Bow',
        author: 'Ziz',
        stages: ['Act 1', 'Act 2', 'Maps'],
        key: 'Storm Bow',
        known: true,
      },
      { files: ['Frost.build'], name: 'Frost', author: null, stages: ['Act 1'], known: false },
    ];
    const downloads = [
      { files: ['Spark.build'], name: 'Spark', author: 'Ziz', stages: [], key: 'Spark', known: false },
    ];
    const page = await openBuilds(context, { extra: { build_files: { ok: { here, downloads } } } });
    const opener = '#builds .head .openers button:has-text("Game\'s builds")';
    const isOpen = () => page.evaluate(() => document.querySelector('#builds .files').matches(':popover-open'));
    await page.click(opener);
    await page.waitForSelector('#builds .files .found');
    assert.deepEqual(await texts(page, '#builds .files h4'), ["In the game's build planner", 'In your Downloads']);
    assert.deepEqual(
      await page.evaluate(() =>
        [...document.querySelectorAll('#builds .files .found')].map((f) => [
          f.querySelector('.line').textContent,
          [...f.querySelectorAll('button')].map((b) => b.getAttribute('aria-label') || b.textContent),
        ]),
      ),
      [
        ['3 stages, Ziz', ['Rename Storm Bow', 'Read again', 'Remove Storm Bow']],
        ['Act 1', ['Rename Frost', 'Remove Frost']],
        ['Ziz', ['Add']],
      ],
    );

    // A rename sends the trimmed text, and not an unchanged name.
    for (const typed of ['Frost', ' Ice Bow ']) {
      await page.hover('#builds .files .found:nth-of-type(2)');
      await page.click('#builds .files .pen[aria-label="Rename Frost"]');
      await page.fill('#builds .files .rename:not(.leaving)', typed);
      await page.press('#builds .files .rename:not(.leaving)', 'Enter');
    }
    assert.deepEqual(await calls(page, 'build_files_rename'), [{ files: ['Frost.build'], name: 'Ice Bow' }]);

    // A failure shows in the trouble paragraph; the popover stays.
    await answer(page, 'build_files_take', { error: "This file isn't there anymore." });
    await page.click('#builds .files .found:has-text("Spark") button');
    await page.waitForSelector('#builds .files .trouble:not([hidden])');
    assert.equal(await page.textContent('#builds .files .trouble'), "This file isn't there anymore.");
    assert.equal(await page.isDisabled('#builds .files .found:has-text("Spark") button'), false);
    assert.equal(await isOpen(), true);
    // The "build-files" event draws again and keeps the trouble text.
    await fire(page, 'build-files', null);
    await page.waitForFunction(() => fakeBridge.calls.filter((c) => c.name === 'build_files').length === 2);
    await settled(page);
    assert.equal(await page.isVisible('#builds .files .trouble'), true);

    // Removing closes the popover, asks, and opens it again either way.
    for (const button of ['Keep it', 'Remove']) {
      await page.click('#builds .files .remove[aria-label="Remove Storm Bow"]');
      await page.waitForSelector('#ask[open]');
      assert.deepEqual(
        [await page.textContent('#ask-title'), await page.textContent('#ask-text')],
        ['Remove Storm Bow from the game?', 'Its 3 files go to the Recycle Bin.'],
      );
      await page.click('#ask-buttons button:has-text("' + button + '")');
      await page.waitForFunction(() => document.querySelector('#builds .files').matches(':popover-open'));
    }
    assert.deepEqual(await calls(page, 'build_files_remove'), [
      { files: ['Act 1.build', 'Act 2.build', 'Maps.build'] },
    ]);

    // Follow: closes on success.
    await page.click('#builds .files button:has-text("Read again")');
    await page.waitForFunction(() => !document.querySelector('#builds .files').matches(':popover-open'));
    assert.deepEqual(await calls(page, 'builds_add'), [{ from: 'game', key: 'Storm Bow' }]);

    await page.click(opener);
    await page.click('#builds .files button:has-text("Open the folder")');
    await page.click('#builds .files button:has-text("Find builds on Mobalytics")');
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'builds_site'));
    assert.equal((await calls(page, 'build_files_folder')).length, 1);
    assert.deepEqual(page.problems, []);
  }));

test('of three chosen build files where the second fails, the first two are sent and not the third; a large file is refused in the page', () =>
  withContext(run.browser, async (context) => {
    const page = await openBuilds(context);
    // The second file is refused by the backend.
    await page.evaluate(() => {
      const real = window.__BRINDLET__.core.invoke;
      window.__BRINDLET__.core.invoke = (name, args) => {
        if (name === 'build_files_add' && args.name === 'two.build') {
          fakeBridge.calls.push({ name, args: [args], argCount: 2 });
          return Promise.reject("This isn't a build file for the game.");
        }
        return real(name, args);
      };
    });
    await page.click('#builds .head .openers button:has-text("Game\'s builds")');
    await page.waitForSelector('#builds .files .tools');
    const chooser = page.locator('#builds .files input[type="file"]');
    assert.deepEqual(await chooser.evaluate((i) => [i.accept, i.multiple]), ['.build', true]);
    await chooser.setInputFiles([
      { name: 'one.build', mimeType: 'application/octet-stream', buffer: Buffer.from('{"name":"Act 1 - One"}') },
      { name: 'two.build', mimeType: 'application/octet-stream', buffer: Buffer.from('not json') },
      { name: 'three.build', mimeType: 'application/octet-stream', buffer: Buffer.from('{"name":"Act 1 - Three"}') },
    ]);
    await page.waitForSelector('#builds .files .trouble:not([hidden])');
    assert.deepEqual(await calls(page, 'build_files_add'), [
      { name: 'one.build', text: '{"name":"Act 1 - One"}' },
      { name: 'two.build', text: 'not json' },
    ]);
    assert.equal(await page.textContent('#builds .files .trouble'), "This isn't a build file for the game.");
    assert.equal(await chooser.evaluate((i) => i.files.length), 0, 'the chooser is reset');

    // A file of 8000000 bytes is refused before anything is sent.
    await chooser.setInputFiles([
      { name: 'big.build', mimeType: 'application/octet-stream', buffer: Buffer.alloc(8000000, 32) },
    ]);
    await page.waitForFunction(() => document.querySelector('#builds .files input[type="file"]').files.length === 0);
    assert.equal((await calls(page, 'build_files_add')).length, 2);
    assert.equal(await page.textContent('#builds .files .trouble'), "This isn't a build file for the game.");
    assert.deepEqual(page.problems, []);
  }));

test('the switches block names the acting triggers and counts the saved searches of both lists', () =>
  withContext(run.browser, async (context) => {
    const page = await openBuilds(context, {
      extra: {
        market_past: { ok: { saved: [{ id: 1 }, { id: 2 }], recent: [], unsaved: false, full: false } },
        price_past: { ok: { saved: [{ id: 3 }], recent: [] } },
      },
    });
    assert.deepEqual(await texts(page, '#builds .switch p'), ['Life flask, Mana flask', '3 searches']);
    await answer(page, 'price_past', { error: 'no' });
    await answer(page, 'market_past', { ok: { saved: [{ id: 1 }], recent: [] } });
    await fire(page, 'market-past', null);
    await page.waitForFunction(() => document.querySelectorAll('#builds .switch p')[1].textContent === '1 search');
    await page.click('#builds .switch:nth-of-type(2) button');
    await page.waitForFunction(
      () => App.view === 'market' && document.querySelector('#market').classList.contains('listing'),
    );
    assert.deepEqual(page.problems, []);
  }));

test('the tab rests: the same view draws nothing, a hidden tab draws nothing, and a stale answer is dropped', () =>
  withContext(run.browser, async (context) => {
    const page = await openBuilds(context);
    const quiet = (events) =>
      page.evaluate(async (what) => {
        const changes = [];
        const watch = new MutationObserver((records) => {
          for (const r of records) changes.push(r.type + ' ' + (r.target.className || r.target.nodeName));
        });
        watch.observe(document.getElementById('builds'), {
          subtree: true,
          attributes: true,
          childList: true,
          characterData: true,
        });
        const runs = new Set();
        for (const name of what) {
          fakeBridge.fire(name, null);
          await new Promise((ok) => setTimeout(ok, 100));
          for (const a of document.getAnimations()) runs.add(a);
        }
        watch.disconnect();
        return [changes, runs.size];
      }, events);
    assert.deepEqual(await quiet(['builds', 'builds', 'market-past']), [[], 0]);

    // Another tab: a new view is fetched but not drawn until the tab shows.
    await page.click('#tab-market');
    await page.waitForFunction(() => App.view === 'market' && document.getElementById('builds').hidden);
    await answer(page, 'builds_view', { ok: view({ build: buildView({ name: 'Storm Bow II' }) }) });
    assert.deepEqual(await quiet(['builds']), [[], 0]);
    await page.click('#tab-builds');
    await page.waitForFunction(() => document.querySelector('#builds .picker .name').textContent === 'Storm Bow II');

    // An older answer arriving after a newer one is dropped.
    await page.evaluate(() => {
      const real = window.__BRINDLET__.core.invoke;
      let n = 0;
      window.__BRINDLET__.core.invoke = (name, args) => {
        if (name !== 'builds_view') return real(name, args);
        n++;
        const late = n === 1;
        const answer = structuredClone(fakeBridge.answers.builds_view.ok);
        answer.build.name = late ? 'Old' : 'New';
        return new Promise((ok) =>
          setTimeout(
            () => {
              ok(answer);
              // Marked once the page has taken the late answer in.
              if (late) setTimeout(() => (window.lateAnswered = true));
            },
            late ? 300 : 10,
          ),
        );
      };
    });
    await fire(page, 'builds', null);
    await fire(page, 'builds', null);
    await page.waitForFunction(() => window.lateAnswered === true);
    await settled(page);
    assert.equal(await page.textContent('#builds .picker .name'), 'New');
    assert.deepEqual(page.problems, []);
  }));

test('screenshots of the tab in English and German', () =>
  withContext(run.browser, async (context) => {
    fs.mkdirSync(SHOTS, { recursive: true });
    const found = {
      game: [
        { key: 'Storm Bow', name: 'Storm Bow', class: 'Deadeye', level: 38, stages: 3, known: true, trouble: null },
      ],
      planner: [
        {
          key: 'league/Spark.xml',
          name: 'Spark',
          class: 'Stormweaver',
          level: 90,
          stages: 1,
          known: false,
          trouble: null,
        },
      ],
    };
    const files = {
      here: [
        {
          files: ['Act 1.build', 'Act 2.build', 'Maps.build'],
          name: 'Storm Bow',
          author: 'Ziz',
          stages: ['Act 1', 'Act 2', 'Maps'],
          key: 'Storm Bow',
          known: true,
        },
      ],
      downloads: [{ files: ['Spark.build'], name: 'Spark', author: 'Ziz', stages: [], key: 'Spark', known: false }],
    };
    // The real German table, not the test stand-in of the same path.
    await context.route('**/lang/de.js', (route) =>
      route.fulfill({
        path: path.join(__dirname, '..', '..', '..', 'ui', 'lang', 'de.js'),
        contentType: 'text/javascript',
      }),
    );
    for (const language of ['en', 'de']) {
      const page = await openBuilds(context, {
        languages: [language === 'en' ? 'en-GB' : 'de-DE'],
        extra: { builds_found: { ok: found }, build_files: { ok: files } },
      });
      await page.click('#builds .cell.body');
      await settled(page);
      await page.screenshot({ path: path.join(SHOTS, 'builds-' + language + '.png') });
      await page.click('#builds .piece .bar-row button:first-child');
      await page.waitForSelector('#builds .finder .filter');
      await settled(page);
      await page.screenshot({ path: path.join(SHOTS, 'builds-' + language + '-finder.png') });
      await page.keyboard.press('Escape');
      await page.click('#builds .head .openers button:first-child');
      await page.waitForSelector('#builds .add .found-part h4');
      await settled(page);
      await page.screenshot({ path: path.join(SHOTS, 'builds-' + language + '-add.png') });
      await page.keyboard.press('Escape');
      await page.click('#builds .head .openers button:last-child');
      await page.waitForSelector('#builds .files .found');
      await settled(page);
      await page.screenshot({ path: path.join(SHOTS, 'builds-' + language + '-files.png') });
      assert.deepEqual(page.problems, [], language);
      await page.close();
    }
  }));
