// The filters of the price card against a stand-in backend: limit boxes,
// tracks and their tiers, the folded groups, facts and chips, the mod pool
// and the finder that adds filters.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, withContext } = require('../support');
const { recorded, viewWith, openPrice, settled } = require('../price-page');

const run = suite();
const FOUND = recorded('found');
const MODS = recorded('mods');
const RARE = FOUND.checks[0];
const LIFE = RARE.search.stats[0];
const SPEED = RARE.search.stats[3];

async function opened(context, view, answers) {
  const page = await openPrice(context, run.server, view, answers);
  await page.waitForFunction(() => document.getElementById('card').classList.contains('open'));
  await settled(page);
  return page;
}

async function fire(page, name, payload) {
  await page.evaluate(([n, p]) => fakeBridge.fire(n, p), [name, payload]);
  await settled(page);
}

const calls = (page, name) =>
  page.evaluate((n) => fakeBridge.calls.filter((c) => c.name === n).map((c) => c.args[0]), name);

// The working copy as "Search again" sends it.
async function sent(page) {
  await page.click('#again');
  return (await calls(page, 'price_search')).at(-1).search;
}

// A view of the rare with its search changed by `change`.
function viewOf(change, fields = {}) {
  const check = structuredClone(RARE);
  change(check.search, check);
  return viewWith(FOUND, { checks: [{ ...check, ...fields }] });
}

const statRows = (page) =>
  page.$$eval('#filters .stats .filter', (rows) =>
    rows.map((r) => ({ text: r.querySelector('.text').textContent, on: !r.classList.contains('off') })),
  );

test('limit boxes: a comma is a point, letters change nothing, an empty box clears, a lower filter keeps its limits sign-turned', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    const box = (row, end) =>
      '#filters .stats .filter:nth-child(' + (row + 1) + ') .limits input:nth-child(' + (end === 'min' ? 1 : 2) + ')';
    const cases = [
      // [stat row, box, typed, the filter's min and max afterwards, the box's text after leaving it]
      [0, 'min', '1,5', [1.5, null], '1.5'],
      [0, 'min', ' 80 ', [80, null], '80'],
      [0, 'min', 'abc', [80, null], '80'],
      [0, 'min', '1e', [80, null], '80'],
      [0, 'max', '120', [80, 120], '120'],
      [0, 'min', '', [null, 120], ''],
      // Movement speed: lower is better, so "min" is its max turned round.
      [3, 'min', '10', [null, -10], '10'],
      [3, 'max', '2,25', [-2.25, -10], '2.25'],
      [3, 'max', 'x', [-2.25, -10], '2.25'],
    ];
    for (const [row, end, typed, [min, max], shown] of cases) {
      await page.fill(box(row, end), typed);
      await page.focus('#again');
      const search = await sent(page);
      const stat = search.stats[row];
      assert.deepEqual([stat.min, stat.max], [min, max], row + ' ' + end + ' ' + JSON.stringify(typed));
      assert.equal(await page.inputValue(box(row, end)), shown, 'shown after leaving ' + JSON.stringify(typed));
    }
    // Typing a limit switched the movement speed filter on; the placeholder
    // of an empty box says which end it is.
    assert.deepEqual((await statRows(page))[3].on, true);
    assert.equal((await sent(page)).stats[3].enabled, true);
    assert.equal(await page.getAttribute(box(0, 'min'), 'placeholder'), 'min');
    // Enter in a box searches again and leaves the box.
    await page.fill(box(1, 'min'), '29');
    await page.press(box(1, 'min'), 'Enter');
    assert.equal((await calls(page, 'price_search')).at(-1).search.stats[1].min, 29);
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
    assert.deepEqual(page.problems, []);
  }));

// The track of a check whose only stat filter is `stat`, with the sellers'
// values `rolls`.
function trackView(stat, rolls) {
  return viewOf((search, check) => {
    search.stats = [{ ...LIFE, tier: null, ...stat }];
    check.listings = check.listings.map((l, i) => ({ ...l, stat_rolls: [rolls[i] === undefined ? null : rolls[i]] }));
    check.totals = [];
  });
}

test('the track: its span, hidden when it stays a point, and the drag step taken from its values', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    const cases = [
      // [name, stat fields, sellers' values, span [low, high] or null for no track, drag step]
      ['all zero', { value: 0, range: null, min: null, max: null }, [], null, null],
      ['one point', { value: 4, range: null, min: null, max: null }, [], [2, 6], 1],
      ['whole numbers', { value: 85, range: [80, 89], min: 77, max: null }, [95, 70], [70, 95], 1],
      ['small', { value: 1.2, range: [0.5, 1.8], min: null, max: null }, [0.75], [0.5, 1.8], 0.01],
      ['wide', { value: 3, range: [0.5, 12.5], min: null, max: null }, [4], [0.5, 12.5], 0.1],
    ];
    for (const [name, stat, rolls, span, step] of cases) {
      await fire(page, 'price', trackView(stat, rolls));
      const track = await page.$('#filters .stats .filter .track');
      assert.equal(await track.isVisible(), span !== null, name + ': track shown');
      if (span === null) continue;
      const diamond = await track.$('.diamond');
      assert.deepEqual(
        [Number(await diamond.getAttribute('aria-valuemin')), Number(await diamond.getAttribute('aria-valuemax'))],
        span,
        name,
      );
      // A drag to 37 % of the track gives that share of the span, in steps.
      const box = await (await track.$('.line')).boundingBox();
      const x = Math.round(box.x + box.width * 0.37);
      await page.mouse.move(x, box.y + 1);
      await page.mouse.down();
      await page.mouse.up();
      const share = (x - box.x) / box.width;
      const expected = Number((Math.round((span[0] + share * (span[1] - span[0])) / step) * step).toFixed(2));
      const got = (await sent(page)).stats[0];
      assert.equal(got.min, expected, name + ': dragged value');
      assert.equal(Math.abs(got.min / step - Math.round(got.min / step)) < 1e-9, true, name + ': on a step');
      assert.equal(got.enabled, true, name + ': a drag switches the filter on');
    }
    assert.deepEqual(page.problems, []);
  }));

test('the tier ladder: places of values, the value of a place, and the tier of a value', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    const tier = (low, high) => ({ low, high, level: 1, roll: low + '-' + high });
    const ladders = {
      // Best first, as the mod pool sends them.
      plain: [[tier(30, 39), tier(20, 29), tier(10, 19)], false],
      // The second tier overlaps the worst one: it starts where that one ends.
      overlap: [[tier(20, 30), tier(10, 25)], false],
      // A tier of a single value.
      point: [[tier(8, 8), tier(1, 5)], false],
      // Lower is better: -10 … -6 is the best tier.
      lower: [[tier(-10, -6), tier(-5, -1)], true],
    };
    const cases = [
      // [ladder, value, place, tier]
      ['plain', 10, 0, 3],
      ['plain', 15, (0 + 5 / 9) / 3, 3],
      ['plain', 19.5, 1 / 3, 2],
      ['plain', 29, 2 / 3, 2],
      ['plain', 39, 1, 1],
      ['plain', 50, 1, 1],
      ['plain', 0, 0, 3],
      ['overlap', 25, 0.5, 2],
      ['overlap', 27.5, 0.75, 1],
      ['point', 5, 0.5, 2],
      ['point', 8, 0.5, 1],
      ['lower', -1, 0, 2],
      ['lower', -5, 0.5, 2],
      ['lower', -8, 0.75, 1],
    ];
    const got = await page.evaluate(
      ([all, list]) =>
        list.map(([name, v]) => {
          const steps = PriceRolls.ladder(...all[name]);
          return [steps.place(v), steps.tierOf(v)];
        }),
      [ladders, cases],
    );
    cases.forEach(([name, v, place, tierNo], i) => {
      assert.ok(Math.abs(got[i][0] - place) < 1e-9, name + ' ' + v + ': place ' + got[i][0] + ', not ' + place);
      assert.equal(got[i][1], tierNo, name + ' ' + v + ': tier');
    });
    const back = [
      // [ladder, place, value]
      ['plain', 0, 10],
      ['plain', 0.5, 24.5],
      ['plain', 1, 39],
      ['overlap', 0.25, 17.5],
      ['overlap', 0.75, 27.5],
      ['lower', 0, -1],
      ['lower', 0.75, -8],
      ['lower', 1, -10],
    ];
    const values = await page.evaluate(
      ([all, list]) => list.map(([name, x]) => PriceRolls.ladder(...all[name]).value(x)),
      [ladders, back],
    );
    back.forEach(([name, x, v], i) =>
      assert.ok(Math.abs(values[i] - v) < 1e-9, name + ' at ' + x + ': ' + values[i] + ', not ' + v),
    );
  }));

test("a ready mod pool splits the tracks into tiers, marks the item's own tier and turns the diamond's keys for lower mods", () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND, { price_mods: { ok: MODS } });
    await page.waitForSelector('#filters .stats .filter .segment');
    assert.deepEqual(await calls(page, 'price_mods'), [{ id: 7 }]);
    const life = await page.$('#filters .stats .filter');
    // Worst tier on the left.
    assert.deepEqual(await life.$$eval('.segment', (s) => s.map((n) => n.dataset.tip)), [
      'T5, 10-39, item level 1',
      'T4, 40-59, item level 16',
      'T3, 60-79, item level 33',
      'T2, 80-89, item level 54',
      'T1, 90-109, item level 65',
    ]);
    const diamond = await life.$('.diamond');
    assert.equal(await diamond.getAttribute('aria-valuetext'), '77, tier 3');
    await diamond.focus();
    await page.keyboard.press('PageUp');
    assert.equal((await sent(page)).stats[0].min, 87);
    assert.equal(await diamond.getAttribute('aria-valuetext'), '87, tier 2');
    await diamond.focus();
    await page.keyboard.press('End');
    assert.equal((await sent(page)).stats[0].min, 109);

    // A lower mod with tiers runs from its worst tier too: Right makes it
    // better, that is lower.
    const pool = structuredClone(MODS);
    const slow = [
      { low: -12, high: -9, level: 60, roll: '9-12%' },
      { low: -8, high: -4, level: 1, roll: '4-8%' },
    ];
    pool.owned.push({ ids: SPEED.ids, tier: 1, tiers: slow });
    const page2 = await opened(context, FOUND, { price_mods: { ok: pool } });
    const speed = (await page2.$$('#filters .stats .filter'))[3];
    await page2.waitForFunction(() =>
      document.querySelectorAll('#filters .stats .filter')[3].querySelector('.segment'),
    );
    const handle = await speed.$('.diamond');
    assert.equal(await handle.getAttribute('aria-valuetext'), '4.5, tier 2');
    // The diamond of a switched-off row is hidden.
    await (await speed.$('.toggle')).click();
    await handle.focus();
    await page2.keyboard.press('ArrowRight');
    const search = await sent(page2);
    assert.deepEqual([search.stats[3].min, search.stats[3].max, search.stats[3].enabled], [null, -5.5, true]);
    assert.deepEqual(page.problems, []);
    assert.deepEqual(page2.problems, []);
  }));

test('minor and waystone filters fold while off, and open in one click; texts go in as text', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    const stat = (text, fields) => ({
      ...LIFE,
      text,
      tier: null,
      value: 10,
      range: null,
      min: null,
      max: null,
      enabled: false,
      ...fields,
    });
    const hostile = '<img src=x onerror="window.ran=1">';
    const cases = [
      // [name, stats, waystone, rows before, the folding button, rows after]
      [
        'one minor',
        [stat('+# to Strength', { enabled: true }), stat('+# to Dexterity', { minor: true })],
        false,
        1,
        'Show 1 mod already counted above',
        2,
      ],
      [
        'two minor',
        [
          stat('+# to Strength', { minor: true }),
          stat(hostile, { minor: true }),
          stat('+# to Life', { enabled: true }),
        ],
        false,
        1,
        'Show 2 mods already counted above',
        3,
      ],
      ['switched on stays', [stat('+# to Strength', { minor: true, enabled: true })], false, 1, null, 1],
      [
        'waystone',
        [stat('#% increased Pack size', { enabled: true }), stat('#% increased Rarity'), stat('Monsters are Hexproof')],
        true,
        1,
        'Search with its 2 mods',
        3,
      ],
    ];
    for (const [name, stats, waystone, before, fold, after] of cases) {
      const view = viewOf((search) => (search.stats = stats), {
        waystone: waystone ? [{ text: 'Monsters are Hexproof', key: 'hexproof' }] : undefined,
      });
      // A new check id, so that no group is opened yet.
      view.checks[0].id = view.active = 100 + cases.findIndex((c) => c[0] === name);
      await fire(page, 'price', view);
      assert.equal((await statRows(page)).length, before, name + ': rows');
      const button = await page.$('#filters .more.quiet');
      assert.equal(button ? await button.textContent() : null, fold, name + ': button');
      if (!button) continue;
      await button.click();
      await settled(page);
      const rows = await statRows(page);
      assert.equal(rows.length, after, name + ': rows after opening');
      // The folded ones come under the others.
      assert.deepEqual(
        rows.slice(before).map((r) => r.on),
        Array(after - before).fill(false),
        name,
      );
      assert.equal(await page.$('#filters .more.quiet'), null);
    }
    assert.equal(await page.evaluate(() => window.ran), undefined);
    assert.equal(await page.$$eval('#filters img', (n) => n.length), 0);

    // Mod lines the trade site has no filter for.
    await fire(
      page,
      'price',
      viewOf((search) => (search.unmatched = ['Has 2 Rune Sockets', '<b>Bold</b>'])),
    );
    assert.equal(
      await page.textContent('#filters .unmatched'),
      'Not on the trade site: Has 2 Rune Sockets, <b>Bold</b>',
    );
    assert.deepEqual(page.problems, []);
  }));

test('facts: chips grow into rows, the corrupted row flips its answer, and the category choice', () =>
  withContext(run.browser, async (context) => {
    const view = viewOf((search) => {
      search.facts.push({
        id: 'quality',
        text: 'Quality',
        value: 20,
        min: null,
        max: null,
        enabled: false,
        scaled: false,
      });
      search.facts[1].scaled = true;
    });
    const page = await opened(context, view);
    const facts = () => page.$$eval('#filters .facts .filter .text', (n) => n.map((t) => t.textContent));
    const chips = () => page.$$eval('#filters .chip', (n) => n.map((c) => c.textContent));
    assert.deepEqual(await facts(), ['Energy shield 212']);
    assert.equal(await page.textContent('#filters .facts .tag'), 'at 20% quality');
    assert.deepEqual(await chips(), ['Item level 81', 'Evasion rating 180', 'Quality 20%', 'Not corrupted']);

    await page.click('#filters .chip:has-text("Quality")');
    await page.click('#filters .chip:has-text("Item level")');
    await settled(page);
    assert.deepEqual(await facts(), ['Item level 81', 'Energy shield 212', 'Quality 20%']);
    await page.click('#filters .chip:has-text("Not corrupted")');
    await settled(page);
    assert.deepEqual(await chips(), ['Evasion rating 180']);
    const flag = '#filters .filter .flag';
    assert.equal(await page.textContent(flag), 'No');
    assert.equal(await page.getAttribute(flag, 'aria-label'), 'Corrupted or not');
    await page.click(flag);
    assert.equal(await page.textContent(flag), 'Yes');
    // "Any Body armour" searches the whole category.
    const either = await page.$$eval('#filters .either > button', (b) =>
      b.map((n) => [n.textContent, n.getAttribute('aria-pressed')]),
    );
    assert.deepEqual(either, [
      ['Any Body armour', 'false'],
      ['Expert Waxed Jacket', 'true'],
    ]);
    await page.click('#filters .either > button:first-child');
    const search = await sent(page);
    assert.deepEqual(search.category, { id: 'armour.chest', name: 'Body armour', any: true });
    assert.deepEqual(search.corrupted, { value: true, enabled: true });
    assert.deepEqual(
      search.facts.map((f) => [f.id, f.enabled]),
      [
        ['ilvl', true],
        ['es', true],
        ['ev', false],
        ['quality', true],
      ],
    );

    // The opened facts stay rows when the backend sends the check again.
    const again = structuredClone(view);
    again.checks[0].search.stats[0].min = 60;
    await fire(page, 'price', again);
    assert.deepEqual(await facts(), ['Item level 81', 'Energy shield 212', 'Quality 20%', 'Corrupted']);
    // The toggle switches a row off without removing it.
    const toggle = '#filters .facts .filter:nth-child(2) .toggle';
    await page.click(toggle);
    assert.equal((await sent(page)).facts[1].enabled, false);
    assert.equal(await page.getAttribute(toggle, 'aria-pressed'), 'false');
    assert.equal(await page.isVisible(toggle), true);
    assert.deepEqual(page.problems, []);
  }));

// Holds the answers of price_stats until the test lets each one go.
function holdStats() {
  const held = [];
  const real = window.__BRINDLET__.core.invoke;
  window.__BRINDLET__.core.invoke = (name, args) => {
    if (name !== 'price_stats') return real(name, args);
    real(name, args);
    return new Promise((ok) => held.push({ text: args.text, ok }));
  };
  window.heldStats = held;
}

test('the finder: pool mods and trade stats by typed words, an older answer dropped, a null answer taken as none', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND, { price_mods: { ok: MODS } });
    await page.evaluate(holdStats);
    await page.click('#filters .adder .more');
    const box = '#filters .find';
    await page.waitForSelector(box);
    assert.equal(await page.evaluate(() => document.activeElement.className), 'find');
    const hits = () =>
      page.$$eval('#filters .hits > *', (n) =>
        n.map(
          (h) =>
            (h.tagName === 'H4' ? '# ' : '') + [...h.children].map((c) => c.textContent).join(' | ') || h.textContent,
        ),
      );

    await page.fill(box, 'fire');
    await page.fill(box, 'resist LIGHT');
    // The answer to "resist LIGHT" comes first, then the one to "fire".
    await page.waitForFunction(() => window.heldStats.length === 2);
    await page.evaluate(() => {
      window.heldStats[1].ok([
        {
          id: 'pseudo.pseudo_total_lightning_resistance',
          also: [],
          text: '+#% total to Lightning Resistance',
          kind: 'pseudo',
        },
        { id: 'explicit.stat_1671376347', also: [], text: '+#% to Lightning Resistance', kind: 'explicit' },
      ]);
    });
    await page.waitForFunction(() => document.querySelector('#filters .hits h4'));
    await page.evaluate(() =>
      window.heldStats[0].ok([
        { id: 'explicit.stat_3372524247', also: [], text: '+#% to Fire Resistance', kind: 'explicit' },
      ]),
    );
    await settled(page);
    // The pool's lightning resistance stands for its stat; the pseudo stat
    // follows under "Other filters".
    assert.deepEqual(await hits(), [
      '# Suffixes | Best roll',
      'Lightning Resistance | 36-40%',
      '# Other filters',
      '+#% total to Lightning Resistance | Pseudo',
    ]);
    assert.deepEqual(
      (await calls(page, 'price_stats')).map((a) => a.text),
      ['fire', 'resist LIGHT'],
    );

    // Fire resistance is on the search already and switched on: no hit.
    await page.fill(box, 'fire');
    await page.waitForFunction(() => window.heldStats.length === 3);
    await page.evaluate(() => window.heldStats[2].ok(null));
    await page.waitForFunction(() => document.querySelector('#filters .hits .none'));
    assert.deepEqual(await hits(), ['No filter like that']);

    // Down and Enter choose the second hit: a new filter under the stat rows,
    // its first box focused, the finder gone.
    await page.fill(box, 'light');
    await page.waitForFunction(() => window.heldStats.length === 4);
    await page.evaluate(() =>
      window.heldStats[3].ok([
        {
          id: 'pseudo.pseudo_total_lightning_resistance',
          also: ['pseudo.other'],
          text: '+#% total to Lightning Resistance',
          kind: 'pseudo',
        },
      ]),
    );
    await page.waitForFunction(() => document.querySelectorAll('#filters .hits .hit').length === 2);
    await page.press(box, 'ArrowDown');
    assert.deepEqual(await page.$$eval('#filters .hits .hit', (n) => n.map((h) => h.getAttribute('aria-selected'))), [
      'false',
      'true',
    ]);
    await page.press(box, 'Enter');
    await settled(page);
    assert.equal(await page.$(box), null);
    assert.equal(await page.isVisible('#filters .adder .more'), true);
    const rows = await statRows(page);
    assert.deepEqual(rows.at(-1), { text: '+#% total to Lightning Resistance', on: true });
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Lowest');
    assert.deepEqual((await calls(page, 'price_typing')).at(-1), { on: true });
    const search = await sent(page);
    assert.deepEqual(search.stats.at(-1), {
      ids: ['pseudo.pseudo_total_lightning_resistance', 'pseudo.other'],
      text: '+#% total to Lightning Resistance',
      kind: 'pseudo',
      tier: null,
      value: null,
      range: null,
      min: null,
      max: null,
      enabled: true,
      minor: false,
      lower: false,
    });

    // A hit whose stat is on the search switches that filter on and
    // rebuilds the area.
    await page.click('#filters .adder .more');
    await page.fill(box, 'movement');
    await page.waitForFunction(() => window.heldStats.length === 5);
    await page.evaluate(() =>
      window.heldStats[4].ok([
        { id: 'explicit.stat_2250533757', also: [], text: '#% increased Movement Speed', kind: 'explicit' },
      ]),
    );
    await page.waitForFunction(() => document.querySelectorAll('#filters .hits .hit').length === 1);
    await page.click('#filters .hits .hit');
    await settled(page);
    assert.deepEqual((await statRows(page))[3], { text: '#% increased Movement Speed', on: true });
    assert.equal((await sent(page)).stats.length, 5);

    // Leaving the box closes the finder.
    await page.click('#filters .adder .more');
    await page.waitForSelector(box);
    await page.click('#summary');
    await page.waitForFunction(() => !document.querySelector('#filters .find'));
    assert.equal(await page.isVisible('#filters .adder .more'), true);
    assert.deepEqual(page.problems, []);
  }));

test('the mod pool: asked once when ready, asked again on "mods" and while loading, and "Try again" after a failed load', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND, { price_mods: { ok: { state: 'failed' } } });
    assert.deepEqual(await calls(page, 'price_mods'), [{ id: 7 }]);
    await page.click('#filters .adder .more');
    await page.waitForSelector('#filters .finder .note .btn');
    assert.equal(
      await page.textContent('#filters .finder .note span'),
      "Can't load this item's mods, so all mods are shown.",
    );
    await page.click('#filters .finder .note .btn');
    assert.equal(await page.textContent('#filters .finder .note'), "Loading this item's mods");
    assert.equal((await calls(page, 'price_mods_again')).length, 1);
    // The finder kept its box focused through the click.
    assert.equal(await page.evaluate(() => document.activeElement.className), 'find');

    // The load ended: the page asks again and the note and tracks follow.
    await page.evaluate((pool) => (fakeBridge.answers.price_mods = { ok: pool }), MODS);
    await fire(page, 'mods');
    await page.waitForSelector('#filters .segment');
    assert.deepEqual(await calls(page, 'price_mods'), [{ id: 7 }, { id: 7 }]);
    assert.equal(await page.isHidden('#filters .finder .note'), true);
    assert.ok((await page.$$('#filters .hits .hit')).length > 0, 'the pool lists its mods');

    // A ready pool is kept: another view asks nothing.
    await fire(page, 'price', viewWith(FOUND, { league: 'Dawn' }));
    assert.equal((await calls(page, 'price_mods')).length, 2);
    // "mods" asks again whatever is kept, and a failing call keeps the pool.
    await page.evaluate(() => (fakeBridge.answers.price_mods = { error: 'Command price_mods not found' }));
    await fire(page, 'mods');
    assert.equal((await calls(page, 'price_mods')).length, 3);
    assert.ok((await page.$$('#filters .segment')).length > 0);

    // A pool still loading is asked for again at the next drawing.
    const second = await opened(context, FOUND, { price_mods: { ok: { state: 'loading' } } });
    await fire(second, 'price', viewWith(FOUND, { league: 'Dawn' }));
    assert.equal((await calls(second, 'price_mods')).length, 2);
    // A check without a search asks for none.
    const bare = viewWith(FOUND, { checks: [{ ...RARE, search: undefined }] });
    const third = await opened(context, bare);
    await fire(third, 'mods');
    assert.deepEqual(await calls(third, 'price_mods'), []);
    assert.deepEqual(page.problems, []);
  }));

test('the areas the page reports follow the card as the filters grow', () =>
  withContext(run.browser, async (context) => {
    // A tall window, so that the card takes its natural height.
    const page = await opened(context, viewWith(FOUND, { max_height: 2000 }), { price_mods: { ok: MODS } });
    const fits = async () => {
      await settled(page);
      await page.waitForTimeout(50);
      const height = await page.evaluate(() => document.getElementById('card').offsetHeight);
      const last = (await calls(page, 'price_fit')).at(-1).areas;
      return [last, height];
    };
    const [start, startHeight] = await fits();
    assert.deepEqual(start, [[173, 0, 474, startHeight]]);
    // The finder opens with the pool's mods listed.
    await page.click('#filters .adder .more');
    const [grown, grownHeight] = await fits();
    assert.ok(grownHeight > startHeight, 'the card grew: ' + startHeight + ' to ' + grownHeight);
    assert.deepEqual(grown, [[173, 0, 474, grownHeight]]);
    // Words that fit nothing leave one line.
    await page.fill('#filters .find', 'zzz');
    await page.waitForSelector('#filters .hits .none');
    const [shrunk, shrunkHeight] = await fits();
    assert.ok(shrunkHeight < grownHeight, 'the card shrank: ' + grownHeight + ' to ' + shrunkHeight);
    assert.deepEqual(shrunk, [[173, 0, 474, shrunkHeight]]);
    // A short window caps the card; the filters scroll inside it.
    await fire(page, 'price', viewWith(FOUND, { max_height: 500 }));
    const [capped] = await fits();
    assert.deepEqual(capped, [[173, 0, 474, 500]]);
    assert.ok(
      await page.evaluate(
        () => document.getElementById('filters').scrollHeight > document.getElementById('filters').clientHeight,
      ),
    );
    assert.deepEqual(page.problems, []);
  }));
