// The Market tab against a stand-in backend: the canonical search, how kept
// searches are described, the order options, the results' messages and
// countdown, the searches list, a language change, the seller names and
// resting while nothing changes. The views are the program's own writing of
// two real fetch answers of the trade site.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, openPage, withContext } = require('../support');
const { answers, emptyMarket, status, formatKeys, KEY_NAMES } = require('../main-page');

const run = suite();

const FIXTURES = path.join(__dirname, '..', 'fixtures', 'market');
const fixture = (name) => JSON.parse(fs.readFileSync(path.join(FIXTURES, name), 'utf8'));
const SHOTS = process.env.BRINDLET_SHOTS || path.join(__dirname, '..', '..', '..', 'build', 'page-shots');

const LIFE = {
  id: 'explicit.stat_3299347043',
  text: '+# to maximum Life',
  kind: 'explicit',
  min: 50,
  max: null,
  enabled: true,
};
const CHEST = {
  text: 'Hide',
  filters: { category: { min: null, max: null, option: 'armour.chest' } },
  stats: [LIFE],
  sort: null,
};

// A view of the seven Standard listings, listed for `search`.
function listed(fields = {}) {
  return { ...fixture('standard-7.json'), search: CHEST, ...fields };
}

function entry(id, fields = {}) {
  return {
    id,
    name: '',
    text: '',
    filters: {},
    stats: [],
    sort: null,
    last: null,
    before: null,
    saved: true,
    ...fields,
  };
}

// The coins come from the game's image host; the tests answer for it.
const COIN =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20"><circle cx="10" cy="10" r="8" fill="#d6a65a"/></svg>';

async function openMarket(context, options = {}) {
  await context.route('https://web.poecdn.com/**', (route) =>
    route.fulfill({ body: COIN, contentType: 'image/svg+xml' }),
  );
  const extra = { market_view: { ok: options.view || emptyMarket() }, ...(options.extra || {}) };
  if (options.past) extra.market_past = { ok: { saved: [], recent: [], unsaved: false, full: false, ...options.past } };
  const page = await openPage(context, run.server, '/index.html', {
    bridge: answers({ config: options.config || {}, extra }),
    scripts: [[formatKeys, KEY_NAMES]],
    languages: options.languages || ['en-GB'],
  });
  await page.setViewportSize({ width: options.width || 1280, height: 900 });
  await page.waitForFunction(() => document.body.classList.contains('ready'));
  await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'market_past'));
  await page.click('#tab-market');
  await page.waitForFunction(() => App.view === 'market' && document.getElementById('live').hidden);
  await settled(page);
  return page;
}

async function settled(page) {
  await page.waitForFunction(
    () => document.getAnimations().filter((a) => a.effect.getTiming().iterations !== Infinity).length === 0,
  );
}

const fire = (page, name, payload) => page.evaluate(([n, p]) => fakeBridge.fire(n, p), [name, payload]);
const calls = (page, name) =>
  page.evaluate((n) => fakeBridge.calls.filter((c) => c.name === n).map((c) => c.args[0]), name);

test('the canonical search: tidy, same and isEmpty', () =>
  withContext(run.browser, async (context) => {
    const page = await openMarket(context);
    const got = await page.evaluate(() => {
      const f = (min, max, option) => ({ min, max, option });
      const stat = {
        id: 'explicit.stat_1',
        text: '+# to Strength',
        kind: 'explicit',
        min: 5,
        enabled: false,
        also: [],
      };
      const tidied = MarketSearch.tidy({
        text: '  Hide  ',
        filters: {
          rarity: f(null, null, ' rare '),
          quality: f(null, null, '  '),
          ilvl: f(5, undefined, null),
          category: f(null, null, null),
        },
        stats: [stat, { ...stat, id: 'explicit.stat_2', also: ['explicit.stat_3'], enabled: true, fixed: true }],
        sort: { key: 'price', down: false },
      });
      const cases = [
        // [a, b]: the same search?
        [
          { text: 'a', filters: { ilvl: f(5, null, null), rarity: f(null, null, 'rare') } },
          { text: ' a ', filters: { rarity: f(null, null, 'rare'), ilvl: f(5, null, null) } },
        ],
        [
          { text: 'a', sort: { key: 'price', down: true } },
          { text: 'a', sort: null },
        ],
        [{ text: 'a', filters: { ilvl: f(null, null, null) } }, { text: 'a' }],
        [{ stats: [stat] }, { stats: [{ ...stat, also: undefined }] }],
        [{ text: 'a' }, { text: 'A' }],
        [{ stats: [stat, { ...stat, id: 'x' }] }, { stats: [{ ...stat, id: 'x' }, stat] }],
        [{ filters: { ilvl: f(5, null, null) } }, { filters: { ilvl: f(6, null, null) } }],
      ].map(([a, b]) => MarketSearch.same(a, b));
      const empty = [
        { text: '   ' },
        { text: '', filters: { ilvl: f(null, null, ' ') }, stats: [stat] },
        { filters: { corrupted: f(null, null, 'false') } },
        { stats: [{ ...stat, enabled: true }] },
        { text: 'x' },
      ].map((s) => MarketSearch.isEmpty(s));
      return { tidied: JSON.stringify(tidied), cases, empty };
    });
    assert.equal(
      got.tidied,
      JSON.stringify({
        text: 'Hide',
        filters: { ilvl: { min: 5, max: null, option: null }, rarity: { min: null, max: null, option: 'rare' } },
        stats: [
          { id: 'explicit.stat_1', text: '+# to Strength', kind: 'explicit', min: 5, max: null, enabled: false },
          {
            id: 'explicit.stat_2',
            also: ['explicit.stat_3'],
            text: '+# to Strength',
            kind: 'explicit',
            min: 5,
            max: null,
            enabled: true,
          },
        ],
        sort: { key: 'price', down: false },
      }),
    );
    assert.deepEqual(got.cases, [true, true, true, true, false, false, false]);
    assert.deepEqual(got.empty, [true, true, false, false, false]);
  }));

test('a kept search is described by its type, rarity, mods, price, seller and filters', () =>
  withContext(run.browser, async (context) => {
    const page = await openMarket(context);
    const f = (min, max, option) => ({ min, max, option });
    const cases = [
      [{ filters: { ilvl: f(5, null, null) } }, '5+ Item level'],
      [{ filters: { quality: f(null, 3, null) } }, 'up to 3 Quality'],
      [{ filters: { gem_sockets: f(2, 4, null) } }, '2-4 Gem sockets'],
      [
        { filters: { corrupted: f(null, null, 'false'), identified: f(null, null, 'true') } },
        'Not corrupted, Identified',
      ],
      [
        { filters: { indexed: f(null, null, '1day'), sale_type: f(null, null, 'unpriced') } },
        'Listed within 1 day, Sale type: No price',
      ],
      [{}, 'Everything'],
      [
        { name: 'Cheap chest', filters: { category: f(null, null, 'armour.chest'), rarity: f(null, null, 'rare') } },
        'Body armours, Rare',
      ],
      [{ filters: { category: f(null, null, 'armour.chest') } }, 'Everything'],
      [
        {
          filters: {
            price: f(null, 20, null),
            account: f(null, null, 'Ptatot#6545'),
            collapse: f(null, null, 'true'),
            ilvl: f(80, null, null),
          },
          stats: [
            LIFE,
            { ...LIFE, id: 'x', text: '+#% to Fire Resistance', min: 10, max: 10 },
            { ...LIFE, id: 'y', enabled: false },
          ],
        },
        '50+ Life, 10 Fire, up to 20 Exalted, Ptatot#6545, One for each seller, 80+ Item level',
      ],
      [{ filters: { price: f(1, 5, 'divine') } }, '1-5 Divine'],
    ];
    const said = await page.evaluate(
      (list) => list.map(([e]) => MarketSearch.describe({ name: '', text: '', filters: {}, stats: [], ...e })),
      cases,
    );
    assert.deepEqual(
      said,
      cases.map(([, text]) => text),
    );
    assert.deepEqual(
      await page.evaluate(() => [
        MarketSearch.shownName({ name: '', filters: {} }),
        MarketSearch.shownName({ name: '', filters: { category: { option: 'weapon.bow' } } }),
        MarketSearch.shownName({ name: 'Mine', filters: {} }),
      ]),
      ['Any item', 'Bows', 'Mine'],
    );
  }));

test('the order options follow the filters and mods, and a lost sort falls back to the cheapest first', () =>
  withContext(run.browser, async (context) => {
    const f = (min, max, option) => ({ min, max, option });
    const res = (kind) => ({
      id: kind + '.stat_3372524247',
      text: '+#% to Fire Resistance',
      kind,
      min: null,
      max: null,
      enabled: true,
    });
    const cases = [
      ['nothing set', {}, []],
      ['a weapon type adds DPS', { filters: { category: f(null, null, 'weapon.bow') } }, ['dps|down Most DPS']],
      [
        'a set filter',
        { filters: { es: f(100, null, null), pdps: f(null, null, null) } },
        ['es|down Most Energy shield'],
      ],
      [
        'equal short labels get their kind',
        {
          stats: [
            res('explicit'),
            res('pseudo'),
            { ...LIFE, enabled: false },
            { ...LIFE, id: 'explicit.stat_9', text: 'Adds # to # Cold Damage to Attacks' },
          ],
        },
        [
          'stat.explicit.stat_3372524247|down Most Fire Resistance, Explicit',
          'stat.pseudo.stat_3372524247|down Most Fire Resistance, Pseudo',
          'stat.explicit.stat_9|down Most Cold',
        ],
      ],
      ['a mod without a number', { stats: [{ ...LIFE, text: 'Has no sockets' }] }, []],
    ];
    const page = await openMarket(context);
    for (const [name, search, more] of cases) {
      const shown = await page.evaluate((s) => {
        App.takeSearch({ text: 'x', filters: {}, stats: [], sort: null, ...s });
        return [...document.querySelectorAll('#market .order option')].map((o) => o.value + ' ' + o.textContent);
      }, search);
      assert.deepEqual(
        shown,
        ['price|up Cheapest first', 'price|down Dearest first', 'indexed|down Newest first', ...more],
        name,
      );
    }

    // A sort on a mod that is then switched off goes back to the first option.
    await page.evaluate((stat) => App.takeSearch({ text: 'x', filters: {}, stats: [stat], sort: null }), LIFE);
    const searched = (await calls(page, 'market_search')).length;
    await page.selectOption('#market .order', 'stat.' + LIFE.id + '|down');
    assert.equal((await calls(page, 'market_search')).length, searched, 'no state yet: not searched again');
    assert.deepEqual(await page.evaluate(() => App.wanted().sort), { key: 'stat.' + LIFE.id, down: true });
    await page.click('#market .filter .use');
    assert.deepEqual(await page.evaluate(() => [App.wanted().sort, document.querySelector('#market .order').value]), [
      null,
      'price|up',
    ]);
  }));

test('a search sends the canonical form and runs again on a change of order, league or listings once it has a state', () =>
  withContext(run.browser, async (context) => {
    const page = await openMarket(context);
    assert.equal(await page.isDisabled('#market .go'), true, 'nothing to search for');
    await page.fill('#market .words', '  Hide ');
    await page.selectOption('#market .wanted select', 'armour.chest');
    await page.press('#market .words', 'Enter');
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'market_search'));
    assert.deepEqual((await calls(page, 'market_search'))[0], {
      search: {
        text: 'Hide',
        filters: { category: { min: null, max: null, option: 'armour.chest' } },
        stats: [],
        sort: null,
      },
    });
    await fire(page, 'market', listed({ search: { ...CHEST, stats: [] } }));
    const searches = async () => (await calls(page, 'market_search')).length;
    await page.selectOption('#market .order', 'indexed|down');
    await page.waitForFunction(() => fakeBridge.calls.filter((c) => c.name === 'market_search').length === 2);
    assert.deepEqual((await calls(page, 'market_search'))[1].search.sort, { key: 'indexed', down: true });

    // Listings changed from the "How you trade" choice: searched again with the setting saved first.
    await page.click('#market .how button:has-text("Direct")');
    await page.waitForFunction(() => fakeBridge.calls.filter((c) => c.name === 'market_search').length === 3);
    const names = await page.evaluate(() =>
      fakeBridge.calls.map((c) => c.name).filter((n) => n === 'save_config' || n === 'market_search'),
    );
    assert.deepEqual(names.slice(-2), ['save_config', 'market_search']);
    assert.equal((await calls(page, 'save_config')).at(-1).config.price.status, 'securable');
    // "All" gives back the setting's last "all" kind.
    await page.click('#market .how button:has-text("All")');
    await page.waitForFunction(() => App.cfg.price.status === 'available');
    await page.waitForFunction(() => fakeBridge.calls.filter((c) => c.name === 'market_search').length === 4);
    // A league picked in the "Trade" group.
    await page.click('#market .group-head[aria-controls="market-sheet-trade"]');
    await page.selectOption('#market select.league', 'Standard');
    await page.waitForFunction(() => fakeBridge.calls.filter((c) => c.name === 'market_search').length === 5);
    assert.equal((await calls(page, 'save_config')).at(-1).config.price.league, 'Standard');
    // The same search on the same league and listings is not run again.
    await page.evaluate(() => refreshAll());
    assert.equal(await searches(), 5);
  }));

test('the messages of the states, a countdown never under 1 s, and a new refusal drawn again', () =>
  withContext(run.browser, async (context) => {
    const page = await openMarket(context);
    const message = () =>
      page.evaluate(() => [...document.querySelectorAll('#market .message > *')].map((n) => n.textContent));
    assert.deepEqual(await message(), ['What are you looking for?', 'Choose an item type or a mod, then search.']);
    const now = await page.evaluate(() => Date.now());
    const base = { ...emptyMarket(), search: CHEST };
    await fire(page, 'market', { ...base, state: 'limited', until: now + 2300 });
    assert.deepEqual(await message(), ['Too many searches at once', 'Searches again in 3 s.']);
    // It counts down every half second, and stays at 1 s once the time is up.
    await page.waitForFunction(
      () => document.querySelector('#market .countdown').textContent === 'Searches again in 2 s.',
    );
    await page.waitForFunction(
      () => document.querySelector('#market .countdown').textContent === 'Searches again in 1 s.',
    );
    for (const until of [now + 300, now - 5000]) {
      await fire(page, 'market', { ...base, state: 'limited', until });
      const seen = await page.evaluate(async () => {
        const texts = new Set();
        for (let i = 0; i < 6; i++) {
          texts.add(document.querySelector('#market .countdown').textContent);
          await new Promise((ok) => setTimeout(ok, 250));
        }
        return [...texts];
      });
      assert.deepEqual(seen, ['Searches again in 1 s.'], String(until - now));
    }
    // Over the offers, the title counts down while they are greyed.
    await fire(page, 'market', listed());
    assert.equal(await page.textContent('#market .found-bar .title'), '7 listed');
    await fire(page, 'market', listed({ state: 'limited', until: now + 60000 }));
    assert.match(await page.textContent('#market .found-bar .title'), /^Searches again in \d+ s\.$/);
    assert.equal(await page.evaluate(() => document.querySelector('#market .results').classList.contains('old')), true);
    // A block of days reads in days, not in seconds.
    await fire(page, 'market', { ...base, state: 'limited', until: now + 604800 * 1000 });
    assert.deepEqual(await message(), ['Too many searches at once', 'Searches again in 7 d.']);
    await fire(page, 'market', listed({ state: 'limited', until: now + 5 * 3600 * 1000 }));
    assert.equal(await page.textContent('#market .found-bar .title'), 'Searches again in 5 h.');

    const cases = [
      ['empty', {}, ['Nothing is listed', 'Lower a number, or switch a mod off.']],
      ['offline', {}, ["Can't reach the trade site", 'Check your internet.', 'Try again']],
      [
        'refused',
        { message: 'It is limiting searches. Try again later.' },
        ['The trade site turned this down', 'It is limiting searches. Try again later.', 'Try again'],
      ],
      [
        'refused',
        { message: 'Your query is invalid.' },
        ['The trade site turned this down', 'Your query is invalid.', 'Try again'],
      ],
      ['searching', {}, ['Searching the trade site', '']],
    ];
    for (const [state, fields, shown] of cases) {
      await fire(page, 'market', { ...base, state, ...fields });
      assert.deepEqual(await message(), shown, state);
    }
    // "Try again" searches again.
    await fire(page, 'market', { ...base, state: 'offline' });
    await page.evaluate(() => App.takeSearch({ text: 'Hide', filters: {}, stats: [], sort: null }));
    const before = (await calls(page, 'market_search')).length;
    await page.click('#market .message button');
    await page.waitForFunction(
      (n) => fakeBridge.calls.filter((c) => c.name === 'market_search').length === n + 1,
      before,
    );
  }));

// A search that hangs (a site that takes its time to fail) keeps the tab
// saying so, but its pulse ends: the page stops drawing while nothing
// changes.
test('the searching pulse comes to rest while the search goes on', () =>
  withContext(run.browser, async (context) => {
    const page = await openMarket(context);
    await fire(page, 'market', { ...emptyMarket(), search: CHEST, state: 'searching' });
    await page.waitForSelector('#market .message .pulse');
    await page.waitForFunction(() => document.getAnimations().length === 0);
    assert.equal(await page.textContent('#market .message h2'), 'Searching the trade site');
    assert.equal(await page.evaluate(() => Boolean(document.querySelector('#market .message .pulse'))), true);
  }));

test('offers are drawn once per list: a further batch adds its own, "Show more" loads more, a new list draws anew', () =>
  withContext(run.browser, async (context) => {
    const page = await openMarket(context);
    const twenty = fixture('vaal-20.json');
    const batch = (n, fields) => ({
      ...twenty,
      search: CHEST,
      offers: twenty.offers.slice(0, n),
      left: 20 - n,
      total: 20,
      list: 4,
      ...fields,
    });
    await fire(page, 'market', batch(10));
    const marks = () =>
      page.evaluate(() => {
        const all = [...document.querySelectorAll('#market .offer')];
        for (const n of all) n.dataset.seen = n.dataset.seen || 'old';
        return all.length;
      });
    assert.equal(await marks(), 10);
    assert.equal(await page.textContent('#market .end'), 'Show more');
    await page.click('#market .end button');
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'market_more'));
    await fire(page, 'market', batch(10, { state: 'searching', adding: true }));
    assert.equal(await page.textContent('#market .end'), 'Loading more');
    await fire(page, 'market', batch(20));
    assert.equal(await marks(), 20);
    const kept = await page.evaluate(
      () => [...document.querySelectorAll('#market .offer')].filter((n) => n.dataset.seen === 'old').length,
    );
    assert.equal(kept, 20, 'every card drawn before is the same element');
    assert.equal(await page.textContent('#market .end'), '', 'nothing more to load');
    assert.equal(
      await page.evaluate(
        () =>
          document.activeElement &&
          document.activeElement.closest('.offer') &&
          document.activeElement.closest('.offer').id,
      ),
      'offer-' + twenty.offers[10].id,
      'the focus goes to the first added listing',
    );
    // A failed load keeps the offers and offers "Try again" for the load alone.
    await fire(page, 'market', batch(20, { state: 'offline', adding: true, left: 3 }));
    assert.deepEqual(
      await page.evaluate(() => [...document.querySelectorAll('#market .end > *')].map((n) => n.textContent)),
      ["Can't reach the trade site", 'Try again'],
    );
    await fire(page, 'market', batch(20, { list: 9 }));
    assert.equal(
      await page.evaluate(() => document.querySelectorAll('#market .offer[data-seen]').length),
      0,
      'a new list',
    );

    // What a card shows.
    await fire(page, 'market', listed());
    const card = await page.evaluate(() => {
      const c = document.querySelector('#market .offer');
      const text = (s) => [...c.querySelectorAll(s)].map((n) => n.textContent);
      return {
        head: text('.head span'),
        rarity: c.querySelector('.head').className,
        props: text('.prop'),
        totals: text('.total'),
        price: text('.price'),
        seller: text('.seller'),
        visit: c.querySelector('.visit').getAttribute('aria-label'),
      };
    });
    assert.deepEqual(card, {
      head: ['Apocalypse Hide', 'Expert Waxed Jacket'],
      rarity: 'head rare',
      props: ['Quality: +20%', 'Evasion: 965', 'Energy Shield: 381'],
      totals: ['Resistance: 47', 'Life: 48', 'Energy shield: 381'],
      price: ['1 Divine'],
      seller: ['Ptatot#6545'],
      visit: 'Write to this seller. The message is filled in, you press Enter',
    });
  }));

test('a visit button sends the listing and shows a failure; "Trade site" opens the search', () =>
  withContext(run.browser, async (context) => {
    const page = await openMarket(context, {
      view: listed(),
      extra: { market_visit: { error: 'Start the game to write to this seller.' } },
    });
    const first = listed().offers[0];
    await page.click('#offer-' + first.id + ' .visit');
    await page.waitForFunction(() => document.getElementById('toast').classList.contains('on'));
    assert.deepEqual(await calls(page, 'market_visit'), [{ listing: first.id }]);
    assert.equal(await page.textContent('#toast'), 'Start the game to write to this seller.');
    assert.equal(await page.isDisabled('#offer-' + first.id + ' .visit'), false);
    await page.click('#market .site');
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'market_site'));
  }));

test('the searches list opens on Saved unless only Recent has entries, and renaming to the same name sends nothing', () =>
  withContext(run.browser, async (context) => {
    const cases = [
      ['both', [entry(1, { name: 'Chest' })], [entry(2, { saved: false })], 'saved'],
      ['only recent', [], [entry(2, { saved: false })], 'recent'],
      ['neither', [], [], 'saved'],
      ['only saved', [entry(1)], [], 'saved'],
    ];
    for (const [name, saved, recent, tab] of cases) {
      const page = await openMarket(context, { past: { saved, recent } });
      await page.click('#market .clock');
      const shown = await page.evaluate(() => [
        document.querySelector('#market .past .tabs [aria-pressed="true"]').dataset.tab,
        document.querySelector('#market .found-bar .title').textContent,
        document.getElementById('market').classList.contains('listing'),
      ]);
      assert.deepEqual(shown, [tab, 'Your searches', true], name);
      await page.close();
    }

    const page = await openMarket(context, {
      past: {
        saved: [
          entry(5, {
            name: 'Chest',
            text: 'Hide',
            filters: CHEST.filters,
            last: { at: Date.now() - 90 * 60000, league: 'Dawn', total: 12000, price: null, currency: null },
          }),
          entry(6, { filters: CHEST.filters }),
        ],
      },
    });
    await page.click('#market .clock');
    const rows = await page.evaluate(() =>
      [...document.querySelectorAll('#market .kept')].map((r) =>
        [...r.querySelectorAll('.open > *')].map((n) => n.textContent),
      ),
    );
    assert.deepEqual(rows, [
      ['Chest', 'Over 10,000 listed', 'Body armours', '2 h ago'],
      ['Body armours', 'Not searched yet', 'Everything', ''],
    ]);
    const rename = async (typed, key) => {
      await page.hover('#market .kept');
      await page.click('#market .kept .pen');
      await page.fill('#market .kept .rename', typed);
      await page.press('#market .kept .rename', key);
      await page.waitForFunction(() => !document.querySelector('#market .kept .rename'));
    };
    await rename('  Chest ', 'Enter');
    await rename('Other', 'Escape');
    assert.deepEqual(await calls(page, 'market_rename'), [], 'the same name, and a dropped one');
    await rename('Body armour ', 'Enter');
    assert.deepEqual(await calls(page, 'market_rename'), [{ entry: 5, name: 'Body armour ' }]);
    // Opening an entry takes it into the form and searches.
    await page.click('#market .kept .open');
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'market_search'));
    assert.deepEqual((await calls(page, 'market_search'))[0].search.text, 'Hide');
    assert.equal(await page.evaluate(() => document.getElementById('market').classList.contains('listing')), false);
  }));

test('the ribbon saves the edited search, shows it saved whatever its order, and a Recent entry can be saved', () =>
  withContext(run.browser, async (context) => {
    const page = await openMarket(context, { past: { recent: [entry(3, { ...CHEST, saved: false })] } });
    const ribbon = () =>
      page.evaluate(() =>
        ['aria-pressed', 'aria-disabled', 'aria-label'].map((a) =>
          document.querySelector('#market .found-bar .ribbon').getAttribute(a),
        ),
      );
    assert.deepEqual(await ribbon(), ['false', 'true', 'Choose something to search for first']);
    await page.evaluate((s) => App.takeSearch(s), { ...CHEST, sort: { key: 'price', down: true } });
    assert.deepEqual(await ribbon(), ['false', 'false', 'Save this search']);
    await page.click('#market .found-bar .ribbon');
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'market_save'));
    assert.deepEqual((await calls(page, 'market_save'))[0], {
      search: { ...CHEST, sort: { key: 'price', down: true } },
      on: true,
    });
    await page.evaluate((s) => {
      fakeBridge.answers.market_past = {
        ok: {
          saved: [{ id: 7, name: 'Hide', ...s, last: null, before: null, saved: true }],
          recent: [],
          unsaved: true,
          full: false,
        },
      };
      fakeBridge.fire('market-past', null);
    }, CHEST);
    await page.waitForFunction(
      () => document.querySelector('#market .found-bar .ribbon').getAttribute('aria-pressed') === 'true',
    );
    assert.deepEqual(await ribbon(), ['true', 'false', 'Remove from Saved']);
    await page.click('#market .clock');
    assert.equal(await page.isVisible('#market .past .unsaved'), true);
  }));

test('the wide layout keeps one group open and shows the filters of closed groups as chips', () =>
  withContext(run.browser, async (context) => {
    const f = (min, max, option) => ({ min, max, option });
    const search = {
      text: 'x',
      filters: {
        es: f(200, null, null),
        corrupted: f(null, null, 'false'),
        account: f(null, null, 'Ptatot#6545'),
        ilvl: f(75, null, null),
      },
      stats: [],
      sort: null,
    };
    const page = await openMarket(context, { width: 1600 });
    await page.evaluate((s) => App.takeSearch(s), search);
    await settled(page);
    const state = () =>
      page.evaluate(() => ({
        open: [...document.querySelectorAll('#market .group-head[aria-expanded="true"]')].map((h) =>
          h.getAttribute('aria-controls'),
        ),
        chips: [...document.querySelectorAll('#market .chips .chip:not([inert])')].map(
          (c) => c.querySelector('.open').textContent,
        ),
        counts: [...document.querySelectorAll('#market .group-head .count')].map((c) => c.textContent),
      }));
    assert.deepEqual(await state(), {
      open: [],
      chips: ['Energy shield: 200+', 'Not corrupted', 'Seller: Ptatot#6545'],
      counts: ['1', '', '', '1', '1'],
    });
    await page.click('#market .group-head[aria-controls="market-sheet-equipment"]');
    await page.click('#market .group-head[aria-controls="market-sheet-misc"]');
    await settled(page);
    assert.deepEqual((await state()).open, ['market-sheet-misc']);
    assert.deepEqual((await state()).chips, ['Energy shield: 200+', 'Seller: Ptatot#6545']);
    // A chip's cross takes its filter out of the search.
    await page.click('#market .chip[data-filter="account"] button.icon');
    await settled(page);
    assert.deepEqual((await state()).chips, ['Energy shield: 200+']);
    assert.equal(await page.evaluate(() => 'account' in App.wanted().filters), false);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Add a mod');
  }));

test('the edited search survives a change of language', () =>
  withContext(run.browser, async (context) => {
    const page = await openMarket(context, { view: listed() });
    await page.fill('#market .words', 'Jacket');
    await page.click('#market .group-head[aria-controls="market-sheet-misc"]');
    await page.selectOption('#market-sheet-misc [data-filter="corrupted"] select', 'false');
    const wanted = await page.evaluate(() => App.wanted());
    await page.click('#tab-settings');
    await page.waitForFunction(() => App.view === 'settings');
    await page.selectOption('#settings select.wide', 'de');
    await page.waitForFunction(
      () => document.documentElement.lang === 'de' && document.body.classList.contains('ready'),
    );
    await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'market_past'));
    assert.deepEqual(await page.evaluate(() => App.wanted()), wanted);
    assert.equal(await page.inputValue('#market .words'), 'Jacket');
  }));

test('switching seller names on or off draws every listing again', () =>
  withContext(run.browser, async (context) => {
    const page = await openMarket(context, { view: listed() });
    const tagged = () =>
      page.evaluate(() => {
        for (const n of document.querySelectorAll('#market .offer')) n.dataset.seen = n.dataset.seen || 'old';
        return [
          document.querySelectorAll('#market .offer[data-seen]').length,
          document.querySelectorAll('#market .offer .seller').length,
        ];
      });
    assert.deepEqual(await tagged(), [7, 7]);
    for (const [sellers, names] of [
      [false, 0],
      [true, 7],
    ]) {
      await page.evaluate((on) => {
        App.cfg.price.sellers = on;
        refreshAll();
      }, sellers);
      assert.deepEqual(
        await page.evaluate(() => [
          document.querySelectorAll('#market .offer[data-seen]').length,
          document.querySelectorAll('#market .offer .seller').length,
        ]),
        [0, names],
        'sellers ' + sellers,
      );
      await tagged();
    }
  }));

test('the tab rests while nothing changes: the same view, statuses and a hidden window draw nothing', () =>
  withContext(run.browser, async (context) => {
    const page = await openMarket(context, { view: listed({ left: 5 }) });
    const quiet = (send) =>
      page.evaluate(async (what) => {
        const changes = [];
        const watch = new MutationObserver((records) => {
          for (const r of records) changes.push(r.type + ' ' + (r.target.className || r.target.nodeName));
        });
        watch.observe(document.getElementById('market'), {
          subtree: true,
          attributes: true,
          childList: true,
          characterData: true,
        });
        const runs = new Set();
        for (const [name, payload] of what) {
          fakeBridge.fire(name, payload);
          for (const a of document.getAnimations()) runs.add(a);
          await new Promise((ok) => setTimeout(ok, 100));
        }
        watch.disconnect();
        return [changes, runs.size];
      }, send);
    const view = listed({ left: 5 });
    assert.deepEqual(
      await quiet([
        ['market', view],
        ['market', view],
        ['status', status()],
        ['market-past', null],
      ]),
      [[], 0],
    );
    await page.evaluate(() => refreshAll());
    assert.deepEqual(await quiet([['market', view]]), [[], 0], 'after a refresh');

    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const other = listed({ state: 'limited', until: Date.now() + 5000, list: 8 });
    assert.deepEqual(await quiet([['market', other]]), [[], 0], 'hidden');
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    assert.match(await page.textContent('#market .found-bar .title'), /^Searches again in \d s\.$/);
  }));

test('screenshots of the form, the cards and the list in the narrow and wide layouts', () =>
  withContext(run.browser, async (context) => {
    fs.mkdirSync(SHOTS, { recursive: true });
    const search = {
      text: 'Jacket',
      filters: {
        category: { min: null, max: null, option: 'armour.chest' },
        ilvl: { min: 75, max: null, option: null },
        corrupted: { min: null, max: null, option: 'false' },
        es: { min: 200, max: null, option: null },
      },
      stats: [
        LIFE,
        {
          id: 'pseudo.pseudo_total_fire_resistance',
          text: '+#% total to Fire Resistance',
          kind: 'pseudo',
          min: 20,
          max: null,
          enabled: false,
        },
      ],
      sort: null,
    };
    for (const [width, layout] of [
      [1280, 'narrow'],
      [1600, 'wide'],
    ]) {
      for (const list of [false, true]) {
        const past = {
          saved: [
            entry(1, {
              name: 'ES chest',
              ...search,
              last: {
                at: Date.now() - 3 * 3600000,
                league: 'Dawn',
                total: 60,
                price: { amount: 2, currency: 'regal' },
                currency: fixture('vaal-20.json').currencies.regal,
              },
            }),
          ],
          recent: [
            entry(2, {
              name: 'Bows',
              filters: {
                category: { min: null, max: null, option: 'weapon.bow' },
                quality: { min: 20, max: null, option: null },
              },
              saved: false,
            }),
          ],
        };
        const page = await openMarket(context, {
          width,
          past,
          view: { ...fixture('vaal-20.json'), search, left: 40, total: 60 },
          config: { price: { ...answers().get_config.ok.price, list } },
        });
        await page.waitForFunction(() => [...document.querySelectorAll('#market img.coin')].every((i) => i.complete));
        await page.screenshot({
          path: path.join(SHOTS, 'market-' + layout + '-' + (list ? 'list' : 'cards') + '.png'),
        });
        if (list) {
          // A group open, and the searches list in the results' place.
          await page.click('#market .group-head[aria-controls="market-sheet-misc"]');
          await fire(page, 'market-past', null);
          await page.click('#market .clock');
          await settled(page);
          await page.screenshot({ path: path.join(SHOTS, 'market-' + layout + '-searches.png') });
        }
        assert.deepEqual(page.problems, [], layout);
        await page.close();
      }
    }
  }));
