// The price window's searches list and ribbon, a waystone's mods and the
// build fit, against a stand-in backend with recorded views and answers.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, withContext } = require('../support');
const { recorded, withState, viewWith, openPrice, settled } = require('../price-page');

const run = suite();
const FOUND = recorded('found');
const WAYSTONE = recorded('waystone');
const RARE = FOUND.checks[0];
const WAY = WAYSTONE.checks[0];

// The recorded searches are dated against 2025-01-20; moved to now, so that
// their ages read the same on every run.
const SHIFT = Date.now() - Date.UTC(2025, 0, 20);
function dated(value) {
  return JSON.parse(JSON.stringify(value), (key, v) => (key === 'at' && typeof v === 'number' ? v + SHIFT : v));
}
const PAST = dated(recorded('past'));
const pastWith = (fields) => ({ ...structuredClone(PAST), ...structuredClone(fields) });

const NO_ITEM = withState({ ...RARE, title: null, search: null }, 'no_item');

// Holds the calls of the named commands until the test answers them:
// window.held lists them in order, each with ok and no.
function holdCalls(names) {
  const core = window.__BRINDLET__.core;
  const real = core.invoke;
  window.held = [];
  core.invoke = (...args) => {
    const answer = real(...args);
    if (!names.includes(args[0])) return answer;
    answer.catch(() => {});
    return new Promise((ok, no) => window.held.push({ name: args[0], ok, no }));
  };
}

async function opened(context, view, answers = {}, options = {}) {
  const page = await openPrice(context, run.server, view, { price_past: { ok: PAST }, ...answers }, options);
  await page.waitForFunction(() => document.getElementById('card').classList.contains('open'));
  await settled(page);
  return page;
}

async function fire(page, name, payload) {
  await page.evaluate(([n, p]) => fakeBridge.fire(n, p), [name, payload]);
  await settled(page);
}

// A "past" event with the next answer of price_past.
async function pastChanged(page, answer) {
  const asked = (await calls(page, 'price_past')).length;
  await page.evaluate((a) => (fakeBridge.answers.price_past = a), answer);
  await page.evaluate(() => fakeBridge.fire('past'));
  await page.waitForFunction((n) => fakeBridge.calls.filter((c) => c.name === 'price_past').length > n, asked);
  await page.waitForTimeout(20);
  await settled(page);
}

async function click(page, selector) {
  await page.click(selector);
  await settled(page);
}

const calls = (page, name) =>
  page.evaluate((n) => fakeBridge.calls.filter((c) => c.name === n).map((c) => c.args[0]), name);
const lastFit = async (page) => (await calls(page, 'price_fit')).at(-1).areas;
const cardArea = (page) =>
  page.evaluate(() => {
    const card = document.getElementById('card');
    return [card.offsetLeft, 0, card.offsetWidth, card.offsetHeight];
  });
const text = (page, selector) => page.evaluate((s) => document.querySelector(s).textContent, selector);

// The rows of the list as the player reads them.
function rows(page) {
  return page.$$eval('#past .list .kept', (nodes) =>
    nodes.map((n) => {
      const when = n.querySelector('.when');
      const ribbon = n.querySelector('.ribbon');
      return {
        name: n.querySelector('.name').textContent,
        cost: n.querySelector('.cost').textContent,
        about: n.querySelector('.about').textContent,
        when:
          when.textContent +
          (when.classList.contains('up') ? ' (up)' : when.classList.contains('down') ? ' (down)' : ''),
        tools: ribbon
          ? [
              ribbon.getAttribute('aria-label') +
                (ribbon.getAttribute('aria-pressed') === 'true' ? ', pressed' : '') +
                (ribbon.getAttribute('aria-disabled') === 'true' ? ', disabled' : ''),
            ]
          : [...n.querySelectorAll('button.icon')].map((b) => b.getAttribute('data-tip')),
      };
    }),
  );
}

// What the card shows besides the list: the names, the title tools and the
// card's parts.
function card(page) {
  return page.evaluate(() => {
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    return {
      names: [...document.querySelectorAll('#names > div')].map((d) => d.textContent),
      tools: ['searches', 'save', 'pin', 'close'].filter(shown),
      close: document.getElementById('close').getAttribute('aria-label'),
      parts: ['summary', 'past', 'mods', 'build', 'sellers', 'actions'].filter(shown),
    };
  });
}

const SAVED_ROWS = [
  {
    name: 'Boots for the mapper',
    cost: '3 Exalted',
    about: 'Boots, corrupted or not, 162+ Evasion, 77+ Life, 20-30 Speed',
    when: 'was 5, 1 d ago (down)',
    tools: ['Rename', 'Remove. It moves to Recent'],
  },
  {
    name: 'Apocalypse Hide',
    cost: 'None listed',
    about: 'Expert Waxed Jacket, 191+ ES, 77+ Life, 27+ Fire',
    when: '2 h ago',
    tools: ['Rename', 'Remove. It moves to Recent'],
  },
  {
    name: 'Doom Veil',
    cost: 'Not searched yet',
    about: 'Silk Robe',
    when: '',
    tools: ['Rename', 'Remove. It moves to Recent'],
  },
];
const RECENT_ROWS = [
  {
    name: 'Apocalypse Hide',
    cost: '2 Exalted',
    about: 'Expert Waxed Jacket, 191+ ES, 77+ Life, 27+ Fire',
    when: '2 min ago',
    tools: ['Remove from Saved, pressed'],
  },
  {
    name: 'Jade Amulet',
    cost: '1 Divine',
    about: 'Jade Amulet, corrupted',
    when: 'Dawn, was 40 Exalted, 4 d ago',
    tools: ['Save this search'],
  },
  {
    name: 'Bloodthirst',
    cost: '1.5 Exalted',
    about: 'Siphoning Wand, corrupted or not',
    when: 'was 1.2, 3 h ago (up)',
    tools: ['Save this search'],
  },
];

test('"Your searches" opens the list in place of the check, with its tabs and rows, and closes it again', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    assert.deepEqual(await card(page), {
      names: ['Apocalypse Hide', 'Expert Waxed Jacket'],
      tools: ['searches', 'save', 'pin', 'close'],
      close: 'Close',
      parts: ['summary', 'sellers', 'actions'],
    });
    const checkHeight = (await cardArea(page))[3];

    await click(page, '#searches');
    assert.deepEqual(await card(page), {
      names: ['Your searches'],
      tools: ['close'],
      close: 'Back to this item',
      parts: ['past'],
    });
    assert.deepEqual(
      await page.$$eval('#past .tabs button', (n) => n.map((b) => [b.textContent, b.getAttribute('aria-pressed')])),
      [
        ['Saved', 'true'],
        ['Recent', 'false'],
      ],
      'saved searches exist, so the list opens on them',
    );
    assert.deepEqual(await rows(page), SAVED_ROWS);
    assert.equal(await page.isHidden('#past .unsaved'), true);
    // A fallen price reads orange, an age without a change muted.
    assert.deepEqual(
      await page.$$eval('#past .kept .when', (n) => n.slice(0, 2).map((w) => getComputedStyle(w).color)),
      ['rgb(224, 138, 98)', 'rgb(162, 157, 147)'],
    );
    // The areas follow the card as it shrinks to the list.
    const listArea = await cardArea(page);
    assert.ok(listArea[3] < checkHeight);
    assert.deepEqual(await lastFit(page), [listArea]);

    await click(page, '#past .tabs button:nth-child(2)');
    assert.deepEqual(await rows(page), RECENT_ROWS);
    assert.equal(
      await page.$eval('#past .kept:nth-child(3) .when', (w) => getComputedStyle(w).color),
      'rgb(159, 196, 106)',
      'a risen price reads green',
    );
    assert.equal(await page.getAttribute('#past .tabs', 'class'), 'either tabs second');
    assert.deepEqual(await lastFit(page), [await cardArea(page)]);

    // "Back to this item" closes the list; the check was not closed.
    await click(page, '#close');
    assert.deepEqual((await card(page)).parts, ['summary', 'sellers', 'actions']);
    assert.deepEqual(await lastFit(page), [[173, 0, 474, checkHeight]]);
    assert.deepEqual(await calls(page, 'price_close'), []);
    await click(page, '#close');
    assert.deepEqual(await calls(page, 'price_close'), [{ id: 7 }]);

    // Opened again, the list starts on its first tab; the check's own tile
    // closes it, another check's tile opens that check.
    await fire(page, 'price', viewWith(FOUND, { checks: [RARE, withState({ ...RARE, id: 8 }, 'empty')] }));
    await click(page, '#searches');
    assert.equal(await page.getAttribute('#past .tabs button:nth-child(1)', 'aria-pressed'), 'true');
    await click(page, '#rail .tile.now .open');
    assert.deepEqual((await card(page)).parts, ['summary', 'sellers', 'actions']);
    await click(page, '#searches');
    await click(page, '#rail .tile:not(.now) .open');
    assert.deepEqual(await calls(page, 'price_open'), [{ id: 8 }]);
    // The other check on the card: its own parts, no list.
    await fire(page, 'price', viewWith(FOUND, { active: 8, checks: [RARE, withState({ ...RARE, id: 8 }, 'empty')] }));
    assert.deepEqual(await card(page), {
      names: ['Apocalypse Hide', 'Expert Waxed Jacket'],
      tools: ['searches', 'save', 'pin', 'close'],
      close: 'Close',
      parts: ['summary', 'sellers', 'actions'],
    });
    assert.deepEqual(page.problems, []);
  }));

test('a row opens its search as a check, and the next view closes the list, even one equal to the last', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND, { price_recall: { ok: null } });
    await click(page, '#searches');
    await click(page, '#past .kept:nth-child(2) .open');
    assert.deepEqual(await calls(page, 'price_recall'), [{ entry: 1 }]);
    // The backend answers an entry that is gone with the same view.
    await fire(page, 'price', FOUND);
    assert.deepEqual(await card(page), {
      names: ['Apocalypse Hide', 'Expert Waxed Jacket'],
      tools: ['searches', 'save', 'pin', 'close'],
      close: 'Close',
      parts: ['summary', 'sellers', 'actions'],
    });
    assert.deepEqual(await lastFit(page), [await cardArea(page)]);

    // A search the backend runs with other filters replaces the working
    // copy, and the list gives way to the check.
    await click(page, '#searches');
    const search = structuredClone(RARE.search);
    search.stats[0].min = 60;
    await fire(page, 'price', viewWith(FOUND, { checks: [{ ...withState(RARE, 'searching'), search }] }));
    assert.deepEqual((await card(page)).parts, ['summary', 'sellers', 'actions']);
    await fire(page, 'price', FOUND);

    // A call that fails closes the list at once.
    await page.evaluate(() => (fakeBridge.answers.price_recall = { error: 'Command price_recall not found' }));
    await click(page, '#searches');
    await page.click('#past .kept .open');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('past')).display === 'none');
    assert.deepEqual(page.problems, []);
  }));

test('a saved row is removed to Recent; a recent row is saved or unsaved with its ribbon', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    await click(page, '#searches');
    await click(page, '#past .kept:nth-child(1) .remove');
    await click(page, '#past .tabs button:nth-child(2)');
    await click(page, '#past .kept:nth-child(1) .ribbon');
    await click(page, '#past .kept:nth-child(3) .ribbon');
    assert.deepEqual(await calls(page, 'price_keep'), [
      { entry: 3, on: false },
      { entry: 4, on: false },
      { entry: 6, on: true },
    ]);
    assert.deepEqual(await calls(page, 'price_recall'), [], 'the buttons of a row do not open it');
  }));

test('with 100 saved searches the ribbons that would save are disabled and send nothing', () =>
  withContext(run.browser, async (context) => {
    const full = pastWith({ full: true });
    const cases = [
      // [name, check saved, ribbon's label, disabled, sent]
      ['an unsaved check', false, 'Saved is full. Remove one first', 'true', null],
      ['a saved check', true, 'Remove from Saved', 'false', { id: 7, search: RARE.search, on: false }],
    ];
    for (const [name, saved, tip, disabled, sent] of cases) {
      const page = await opened(context, viewWith(FOUND, { checks: [{ ...RARE, saved }] }), {
        price_past: { ok: full },
      });
      const ribbon = await page.evaluate(() =>
        ['aria-label', 'data-tip', 'aria-disabled', 'aria-pressed'].map((a) =>
          document.getElementById('save').getAttribute(a),
        ),
      );
      assert.deepEqual(ribbon, [tip, tip, disabled, String(saved)], name);
      // Marked disabled, not removed: a click reaches it and does nothing.
      await page.click('#save', { force: true });
      await page.waitForTimeout(20);
      assert.deepEqual(await calls(page, 'price_save'), sent ? [sent] : [], name);

      await click(page, '#searches');
      await click(page, '#past .tabs button:nth-child(2)');
      assert.deepEqual(
        (await rows(page)).map((r) => r.tools[0]),
        [
          'Remove from Saved, pressed',
          'Saved is full. Remove one first, disabled',
          'Saved is full. Remove one first, disabled',
        ],
        name,
      );
      await page.click('#past .kept:nth-child(2) .ribbon', { force: true });
      await page.click('#past .kept:nth-child(3) .ribbon', { force: true });
      await page.click('#past .kept:nth-child(1) .ribbon');
      await page.waitForTimeout(20);
      assert.deepEqual(await calls(page, 'price_keep'), [{ entry: 4, on: false }], name);

      // One removed: saving works again.
      await pastChanged(page, { ok: pastWith({ full: false }) });
      assert.equal((await rows(page))[1].tools[0], 'Save this search', name);
      await page.close();
    }
  }));

test('the title ribbon saves the working copy, and an edit of a saved check shows it unsaved', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, viewWith(FOUND, { checks: [{ ...RARE, saved: true }] }));
    const ribbon = () =>
      page.evaluate(() => ['aria-pressed', 'data-tip'].map((a) => document.getElementById('save').getAttribute(a)));
    assert.deepEqual(await ribbon(), ['true', 'Remove from Saved']);
    // An edit made in the filters: the working copy changes in place.
    const edit = (change) =>
      page.evaluate((c) => {
        const copy = PriceState.edits.get(7);
        if (c === 'status') copy.status = 'online';
        else copy.stats[0].min = c;
        document.getElementById('summary').dispatchEvent(new Event('input', { bubbles: true }));
      }, change);
    await edit('status');
    await page.waitForTimeout(20);
    assert.deepEqual(await ribbon(), ['true', 'Remove from Saved'], 'the listing status does not count');
    await edit(60);
    await page.waitForFunction(() => document.getElementById('save').getAttribute('aria-pressed') === 'false');
    assert.deepEqual(await ribbon(), ['false', 'Save this search']);
    await page.click('#save');
    const search = structuredClone(RARE.search);
    search.status = 'online';
    search.stats[0].min = 60;
    assert.deepEqual(await calls(page, 'price_save'), [{ id: 7, search, on: true }]);

    // A check whose search cannot be edited has no ribbon; nor has the list.
    await fire(page, 'price', recorded('stack'));
    assert.equal(await page.isHidden('#save'), true);
  }));

test('renaming a saved row: Enter or leaving keeps a new name, the same name or Escape sends nothing', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    await click(page, '#searches');
    const cases = [
      // [typed, how the box is left, name sent or null]
      ['Boots for the mapper', 'Enter', null],
      ['  Boots for the mapper ', 'Enter', null],
      ['Mapping boots', 'Escape', null],
      ['Mapping boots', 'Enter', 'Mapping boots'],
      [' Fast boots  ', 'leave', ' Fast boots  '],
      ['', 'Enter', ''],
    ];
    for (const [typed, leave, sent] of cases) {
      const before = (await calls(page, 'price_rename')).length;
      await page.hover('#past .kept:nth-child(1)');
      await page.click('#past .kept:nth-child(1) .pen');
      const box = page.locator('#past .kept:nth-child(1) .rename');
      assert.deepEqual(
        await box.evaluate((b) => [
          b.value,
          b.selectionStart,
          b.selectionEnd,
          b.maxLength,
          document.activeElement === b,
        ]),
        ['Boots for the mapper', 0, 20, 40, true],
      );
      await box.fill(typed);
      if (leave === 'leave') await page.click('#names');
      else await box.press(leave);
      await page.waitForFunction(() => !document.querySelector('#past .rename'));
      assert.deepEqual(
        (await calls(page, 'price_rename')).slice(before),
        sent === null ? [] : [{ entry: 3, name: sent }],
        typed + ' ' + leave,
      );
    }
    // Typing mode follows the box.
    await page.waitForTimeout(20);
    const typing = (await calls(page, 'price_typing')).map((c) => c.on);
    assert.equal(typing.length, 2 * cases.length);
    assert.ok(
      typing.every((on, i) => on === (i % 2 === 0)),
      JSON.stringify(typing),
    );
    // A second press of the pen, while the first box is still there, makes
    // no second box.
    await page.hover('#past .kept:nth-child(1)');
    await page.dblclick('#past .kept:nth-child(1) .pen');
    assert.equal(await page.$$eval('#past .rename', (n) => n.length), 1);
    // A recent row has no pen.
    await click(page, '#past .tabs button:nth-child(2)');
    assert.equal(await page.$$eval('#past .pen', (n) => n.length), 0);
  }));

test('every "past" asks for the searches again; the list follows, and its size with it', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    await click(page, '#searches');
    const height = (await cardArea(page))[3];
    const boots = PAST.saved[0];
    // Renamed, a new one saved first, Doom Veil removed; the file could not be written.
    const next = pastWith({
      unsaved: true,
      saved: [
        { ...structuredClone(PAST.recent[2]), id: 9, name: '<img src=x onerror=alert(1)>', saved: true },
        { ...structuredClone(boots), name: 'Mapping boots' },
        structuredClone(PAST.saved[1]),
      ],
    });
    const node = await page.$('#past .kept:nth-child(1)');
    await pastChanged(page, { ok: next });
    assert.deepEqual(
      (await rows(page)).map((r) => r.name),
      ['<img src=x onerror=alert(1)>', 'Mapping boots', 'Apocalypse Hide'],
    );
    assert.equal(
      await page.$$eval('#past img:not(.coin), #past [onerror]', (n) => n.length),
      0,
      'a name goes in as text',
    );
    assert.equal(
      await node.evaluate((n) => n.isConnected && n.querySelector('.name').textContent),
      'Mapping boots',
      'rows are kept by id',
    );
    assert.equal(
      await text(page, '#past .unsaved'),
      "Your searches can't be saved. Check that your disk isn't full, then restart the app.",
    );
    assert.equal(await page.isVisible('#past .unsaved'), true);
    const grown = await cardArea(page);
    assert.ok(grown[3] > height, 'the warning takes room');
    assert.deepEqual(await lastFit(page), [grown]);

    // A failed answer keeps the list; the next good write clears the warning.
    await pastChanged(page, { error: 'Command price_past not found' });
    assert.equal((await rows(page)).length, 3);
    await pastChanged(page, { ok: { ...next, unsaved: false } });
    assert.equal(await page.isHidden('#past .unsaved'), true);
    assert.deepEqual(await lastFit(page), [await cardArea(page)]);

    // Every saved search removed: the tab says how to save one.
    await pastChanged(page, { ok: pastWith({ saved: [] }) });
    assert.deepEqual(await rows(page), []);
    assert.equal(await text(page, '#past .empty'), 'Save a search with the ribbon to keep it here.');
    await click(page, '#past .tabs button:nth-child(2)');
    await pastChanged(page, { ok: pastWith({ recent: [] }) });
    assert.equal(await text(page, '#past .empty'), 'Your last checks show up here.');
    assert.deepEqual(page.problems, []);
  }));

test('a check without an item shows the searches on their own, Recent first when there are recent ones', () =>
  withContext(run.browser, async (context) => {
    const view = viewWith(FOUND, { checks: [NO_ITEM] });
    const cases = [
      // [searches, tab shown (null: no list), the summary's text]
      [PAST, 'Recent', 'Point at an item, then press Ctrl+D. Or pick a search you made before.'],
      [pastWith({ recent: [] }), 'Saved', 'Point at an item, then press Ctrl+D. Or pick a search you made before.'],
      [pastWith({ saved: [] }), 'Recent', 'Point at an item, then press Ctrl+D. Or pick a search you made before.'],
      [pastWith({ saved: [], recent: [] }), null, 'Point at an item, then press Ctrl+D.'],
    ];
    for (const [past, tab, line] of cases) {
      const page = await opened(context, view, { price_past: { ok: past } });
      await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'price_past'));
      await settled(page);
      const shown = await page.evaluate(() => ({
        line: document.querySelector('#summary .line').textContent,
        tab: document.getElementById('past').hidden
          ? null
          : document.querySelector('#past .tabs [aria-pressed="true"]').textContent,
        names: document.getElementById('names').textContent,
        close: document.getElementById('close').getAttribute('aria-label'),
      }));
      assert.deepEqual(shown, { line, tab, names: 'Price check', close: 'Close' }, JSON.stringify(tab));
      await page.close();
    }

    // The searches coming after the card: the text changes, the list
    // grows in, and the areas follow.
    const page = await opened(context, view, {
      price_past: { ok: pastWith({ saved: [], recent: [] }) },
      price_recall: { ok: null },
    });
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'price_past'));
    await settled(page);
    const bare = (await cardArea(page))[3];
    await pastChanged(page, { ok: PAST });
    assert.equal(
      await text(page, '#summary .line'),
      'Point at an item, then press Ctrl+D. Or pick a search you made before.',
    );
    assert.deepEqual(
      (await rows(page)).map((r) => r.name),
      RECENT_ROWS.map((r) => r.name),
    );
    const area = await cardArea(page);
    assert.ok(area[3] > bare);
    assert.deepEqual(await lastFit(page), [area]);
    // Its rows open their searches; "Close" closes the check.
    await click(page, '#past .kept:nth-child(3) .open');
    await click(page, '#close');
    assert.deepEqual(await calls(page, 'price_recall'), [{ entry: 6 }]);
    assert.deepEqual(await calls(page, 'price_close'), [{ id: 7 }]);
  }));

test("a waystone's mods: the heading counts the avoided ones, a click asks for the other mark, one call at a time", () =>
  withContext(run.browser, async (context) => {
    const page = await opened(
      context,
      WAYSTONE,
      { price_avoid: { ok: null } },
      { scripts: [[holdCalls, ['price_avoid']]] },
    );
    const mods = () =>
      page.evaluate(() => {
        const h = document.querySelector('#mods h3');
        return [
          h.textContent,
          h.classList.contains('bad'),
          [...document.querySelectorAll('#mods button.mod')].map((b) => b.getAttribute('aria-pressed') === 'true'),
        ];
      });
    const cases = [
      // [avoid, heading, red, pressed]
      [
        ['Monsters are Armoured', 'Some mod of another waystone'],
        '1 mod you avoid',
        true,
        [false, false, true, false, false, false],
      ],
      [[], 'No mods you avoid', false, [false, false, false, false, false, false]],
      [
        [
          'Monsters have #% increased Shock Chance',
          'Area contains # additional packs of Faridun Monsters',
          'Monsters are Armoured',
        ],
        '3 mods you avoid',
        true,
        [true, false, true, false, false, true],
      ],
      // A line's text is not its key.
      [
        ['Monsters have 125% increased Shock Chance'],
        'No mods you avoid',
        false,
        [false, false, false, false, false, false],
      ],
    ];
    const first = await page.$('#mods button.mod');
    for (const [avoid, heading, red, pressed] of cases) {
      await fire(page, 'price', viewWith(WAYSTONE, { avoid }));
      assert.deepEqual(await mods(page), [heading, red, pressed], heading);
    }
    assert.equal(await first.evaluate((b) => b.isConnected), true, 'the buttons are made once per check');
    assert.deepEqual(
      await page.$$eval('#mods button.mod', (n) => n.map((b) => b.textContent)),
      WAY.waystone.map((l) => l.text),
    );

    await fire(page, 'price', WAYSTONE);
    await page.click('#mods button.mod:nth-child(1)');
    // Clicks while the call runs are ignored.
    await page.click('#mods button.mod:nth-child(3)');
    await page.click('#mods button.mod:nth-child(1)');
    assert.deepEqual(await calls(page, 'price_avoid'), [
      { key: 'Area contains # additional packs of Faridun Monsters', on: true },
    ]);
    await page.evaluate(() => held.shift().ok(null));
    await page.click('#mods button.mod:nth-child(3)');
    assert.deepEqual((await calls(page, 'price_avoid')).at(-1), { key: 'Monsters are Armoured', on: false });
    assert.equal((await calls(page, 'price_avoid')).length, 2);
    // A failure: its text in place of the hint, in the warning colour; the
    // marks stay as the last view had them.
    await page.evaluate(() =>
      held.shift().no("Your changes couldn't be saved. Check that your disk isn't full, then try again."),
    );
    await page.waitForFunction(() => document.querySelector('#mods .hint').classList.contains('warn'));
    assert.equal(
      await text(page, '#mods .hint'),
      "Your changes couldn't be saved. Check that your disk isn't full, then try again.",
    );
    assert.deepEqual((await mods(page))[2], [false, false, true, false, false, false]);
    // The next call that works brings the hint back.
    await page.click('#mods button.mod:nth-child(2)');
    await page.evaluate(() => held.shift().ok(null));
    await page.waitForFunction(() => !document.querySelector('#mods .hint').classList.contains('warn'));
    assert.equal(await text(page, '#mods .hint'), "Click the mods you avoid. They're marked on every waystone.");

    // The list takes the mods' place; a check without waystone lines has none.
    await click(page, '#searches');
    assert.deepEqual((await card(page)).parts, ['past']);
    await click(page, '#close');
    assert.deepEqual((await card(page)).parts, ['summary', 'mods', 'sellers', 'actions']);
    // Another waystone gets buttons of its own; its texts go in as text.
    const other = {
      ...structuredClone(WAY),
      id: 13,
      waystone: [{ text: '<img src=x onerror=alert(1)>', key: '<img src=x onerror=alert(#)>' }],
    };
    await fire(
      page,
      'price',
      viewWith(WAYSTONE, { active: 13, checks: [other], avoid: ['<img src=x onerror=alert(#)>'] }),
    );
    assert.deepEqual(await mods(page), ['1 mod you avoid', true, [true]]);
    assert.equal(await text(page, '#mods button.mod'), '<img src=x onerror=alert(1)>');
    assert.equal(await page.$$eval('#mods img', (n) => n.length), 0);
    await fire(page, 'price', FOUND);
    assert.equal(await page.isHidden('#mods'), true);
    assert.deepEqual(page.problems, []);
  }));

const FIT = {
  build: 'Lightning Spear <b>Amazon</b>',
  stage: 'Endgame',
  slot: 'body',
  mods: [
    { text: '+# to maximum Life', met: true },
    { text: '+#% to Fire Resistance', met: true },
    { text: '+#% to <i>Chaos</i> Resistance', met: false },
  ],
  have: 2,
  of: 3,
  worn: false,
};
const fitting = (build) => viewWith(FOUND, { checks: [{ ...RARE, build }] });

test('the build fit: what the item meets, and "I wear this now" records it as worn', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(
      context,
      fitting(FIT),
      { price_wear: { ok: null } },
      { scripts: [[holdCalls, ['price_wear']]] },
    );
    const fit = () =>
      page.evaluate(() => {
        const panel = document.getElementById('build');
        if (panel.hidden) return null;
        const have = panel.querySelector('.have');
        return {
          head: panel.querySelector('h3').textContent,
          have: have ? [have.textContent, have.className] : null,
          note: panel.querySelector('.note').textContent,
          mods: [...panel.querySelectorAll('li')].map(
            (li) => (li.querySelector('.mark.on') ? '◆ ' : '◇ ') + li.textContent,
          ),
          wear: [panel.querySelector('.wear').textContent, panel.querySelector('.wear').getAttribute('aria-pressed')],
        };
      });
    const cases = [
      [
        'two of three',
        FIT,
        {
          head: 'Fits your build',
          have: ['2 of 3', 'have warn'],
          note: 'Lightning Spear <b>Amazon</b>, Endgame',
          mods: ['◆ +# to maximum Life', '◆ +#% to Fire Resistance', '◇ +#% to <i>Chaos</i> Resistance'],
          wear: ['I wear this now', 'false'],
        },
      ],
      [
        'all met, worn, no stage',
        { ...FIT, stage: '', mods: FIT.mods.slice(0, 2), of: 2, worn: true },
        {
          head: 'Fits your build',
          have: ['2 of 2', 'have whole'],
          note: 'Lightning Spear <b>Amazon</b>',
          mods: ['◆ +# to maximum Life', '◆ +#% to Fire Resistance'],
          wear: ['You wear this', 'true'],
        },
      ],
      [
        'worn, no mods listed',
        { ...FIT, mods: [], have: 0, of: 0, worn: true },
        {
          head: 'Fits your build',
          have: null,
          note: 'Lightning Spear <b>Amazon</b>, Endgame',
          mods: [],
          wear: ['You wear this', 'true'],
        },
      ],
      ['no fit', null, null],
    ];
    for (const [name, build, want] of cases) {
      await fire(page, 'price', fitting(build));
      assert.deepEqual(await fit(), want, name);
      assert.deepEqual(await lastFit(page), [await cardArea(page)], name);
    }
    assert.equal(await page.$$eval('#build b, #build i', (n) => n.length), 0, 'texts go in as text');

    await fire(page, 'price', fitting(FIT));
    await page.click('#build .wear');
    assert.equal(await page.isDisabled('#build .wear'), true);
    assert.deepEqual(await calls(page, 'price_wear'), [{ id: 7, on: true }]);
    // The backend's view comes before its answer: the new button keeps the focus.
    await fire(page, 'price', fitting({ ...FIT, worn: true }));
    await page.evaluate(() => held.shift().ok(null));
    await page.waitForFunction(() => !document.querySelector('#build .wear').disabled);
    assert.deepEqual(
      await page.evaluate(() => [
        document.activeElement.textContent,
        document.activeElement.getAttribute('aria-pressed'),
      ]),
      ['You wear this', 'true'],
    );

    await page.click('#build .wear');
    assert.deepEqual((await calls(page, 'price_wear')).at(-1), { id: 7, on: false });
    await page.evaluate(() => held.shift().no("This build isn't here anymore."));
    await page.waitForFunction(() => !document.querySelector('#build .wear').disabled);
    assert.deepEqual(
      await page.evaluate(() => [
        document.querySelector('#build .note').textContent,
        document.querySelector('#build .note').className,
      ]),
      ["This build isn't here anymore.", 'note warn'],
    );
    // The list takes the fit's place too.
    await click(page, '#searches');
    assert.deepEqual((await card(page)).parts, ['past']);
    assert.deepEqual(page.problems, []);
  }));

test('a card capped by the window scrolls its list, and keeps the place when the searches change', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, viewWith(FOUND, { max_height: 250 }));
    await click(page, '#searches');
    assert.deepEqual(await lastFit(page), [[173, 0, 474, 250]]);
    const list = page.locator('#past .list');
    const room = await list.evaluate((l) => l.scrollHeight - l.clientHeight);
    assert.ok(room > 40, 'the rows overflow the capped card');
    await list.evaluate((l) => (l.scrollTop = 40));
    const renamed = pastWith({
      saved: [{ ...structuredClone(PAST.saved[0]), name: 'Mapping boots' }, ...structuredClone(PAST.saved.slice(1))],
    });
    await pastChanged(page, { ok: renamed });
    assert.equal((await rows(page))[0].name, 'Mapping boots');
    assert.equal(await list.evaluate((l) => l.scrollTop), 40);
    // Another tab starts at the top.
    await click(page, '#past .tabs button:nth-child(2)');
    assert.equal(await list.evaluate((l) => l.scrollTop), 0);
    assert.deepEqual(await lastFit(page), [[173, 0, 474, 250]]);
  }));

test('the list, the mods and the fit draw nothing for an equal view or an equal answer, nor while the window is hidden', () =>
  withContext(run.browser, async (context) => {
    const view = viewWith(WAYSTONE, { checks: [{ ...WAY, build: { ...FIT, slot: 'helmet' } }] });
    const page = await opened(context, view);
    const watch = (send) =>
      page.evaluate(async ([v, past]) => {
        const changes = [];
        const observer = new MutationObserver((records) =>
          changes.push(...records.map((r) => r.type + ' ' + (r.target.id || r.target.className))),
        );
        observer.observe(document, { subtree: true, attributes: true, childList: true, characterData: true });
        const calls = fakeBridge.calls.length;
        if (v) fakeBridge.fire('price', v);
        if (past) fakeBridge.fire('past');
        await new Promise((ok) => setTimeout(ok, 100));
        observer.disconnect();
        return { changes, calls: fakeBridge.calls.slice(calls).map((c) => c.name) };
      }, send);
    assert.deepEqual(await watch([viewWith(view, { league: 'Dawn' }), true]), { changes: [], calls: ['price_past'] });
    await click(page, '#searches');
    // The mods the list hides are not redrawn.
    const avoided = viewWith(view, { league: 'Dawn', avoid: ['Monsters are Armoured'] });
    assert.deepEqual(await watch([avoided, true]), { changes: [], calls: ['price_past'] });

    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.evaluate((a) => (fakeBridge.answers.price_past = a), { ok: pastWith({ unsaved: true }) });
    assert.deepEqual(await watch([null, true]), { changes: [], calls: ['price_past'] });
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForFunction(() => !document.querySelector('#past .unsaved').hidden);
    await settled(page);
    assert.deepEqual(await lastFit(page), [await cardArea(page)]);
    assert.deepEqual(page.problems, []);
  }));
