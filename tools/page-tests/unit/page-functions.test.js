// The pure page functions in a vm context: language choice, tr, fill, told,
// the trade display formats, key button codes, level bar keys and number
// fields.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { pageContext, event } = require('./page-context');

const GERMAN = {
  'Pressed {0}.': '{0} gedrückt.',
  '{0} ago': 'vor {0}',
  'Life flask': 'Lebensflasche',
  'Pick a key for {0}.': 'Wähle eine Taste für {0}.',
  // Before the key-clash texts, as in the real tables: the first pattern
  // that matches wins.
  "Some of what you set on your other PC can't be used here. {0}": 'Manches von deinem anderen PC geht hier nicht. {0}',
  '{0} already {1}. Pick another key for {2}.': '{0} ist schon belegt: {1}. Wähle eine andere Taste für {2}.',
  'checks prices': 'prüft Preise',
  '{0} is already used. Pick another key.': '{0} ist schon belegt. Wähle eine andere Taste.',
  'Brindlet is not running.': 'Brindlet läuft nicht.',
  '{0} min': '{0} Min.',
  'You can keep at most {0} triggers. Delete some, then try again.': 'Höchstens {0} Auslöser.',
};

test('the language follows storage, then the preferences, skipping traditional Chinese', () => {
  const cases = [
    [{ languages: ['zh-TW', 'de-DE'] }, 'de', 'de'],
    [{ languages: ['zh-Hant-HK'] }, 'en', 'en-GB'],
    [{ languages: ['zh-CN'] }, 'zh', 'zh-CN'],
    [{ languages: ['zh-hk', 'ZH-SG'] }, 'zh', 'zh-CN'],
    [{ languages: ['pt-PT'] }, 'pt', 'pt-BR'],
    [{ languages: ['fr-FR'], stored: { language: 'xx' } }, 'fr', 'fr'],
    [{ languages: ['fr-FR'], stored: { language: 'ko' } }, 'ko', 'ko'],
    [{ languages: ['ja-JP', 'nl'] }, 'en', 'en-GB'],
  ];
  for (const [options, lang, locale] of cases) {
    const page = pageContext(['lang.js'], options);
    const got = page.run('[LANG, LOCALE, document.documentElement.lang]');
    assert.deepEqual([...got], [lang, locale, locale], JSON.stringify(options));
    const written = page.document.written;
    assert.deepEqual(
      written,
      lang === 'en' ? [] : ['<script src="lang/' + lang + '.js"></script>'],
      JSON.stringify(options),
    );
  }
});

test('tr looks up keys, fills placeholders and works as a template tag', () => {
  const page = pageContext(['lang.js'], { languages: ['de-DE'], lang: GERMAN });
  const got = page.run(`[
    tr\`Pressed \${'F5'}.\`,
    tr('{0} ago'),
    tr('{0} ago', '3 min'),
    tr('Not a key {0}', 'x'),
    tr('Pressed {0}.'),
    Lang.fill('{1} and {0} and {2}', ['a', 'b']),
    tr('toString'),
  ]`);
  assert.deepEqual(
    [...got],
    ['F5 gedrückt.', 'vor {0}', 'vor 3 min', 'Not a key x', '{0} gedrückt.', 'b and a and ', 'toString'],
  );
});

test('told reads the backend messages in German', () => {
  const page = pageContext(['lang.js'], { languages: ['de-DE'], lang: GERMAN });
  const cases = [
    ['Pick a key for Life flask.', 'Wähle eine Taste für Lebensflasche.'],
    ['Pick a key for My own flask.', 'Wähle eine Taste für My own flask.'],
    [
      'Ctrl+D already checks prices. Pick another key for Life flask.',
      'Ctrl+D ist schon belegt: prüft Preise. Wähle eine andere Taste für Lebensflasche.',
    ],
    ['F5 is already used. Pick another key.', 'F5 ist schon belegt. Wähle eine andere Taste.'],
    ['Brindlet is not running.', 'Brindlet läuft nicht.'],
    ['Something the tables do not know.', 'Something the tables do not know.'],
    ['You can keep at most 200 triggers. Delete some, then try again.', 'Höchstens 200 Auslöser.'],
    [
      "Some of what you set on your other PC can't be used here. F5 is already used. Pick another key.",
      'Manches von deinem anderen PC geht hier nicht. F5 ist schon belegt. Wähle eine andere Taste.',
    ],
  ];
  for (const [text, want] of cases) {
    page.text = text;
    assert.equal(page.run('told(text)'), want, text);
    assert.equal(page.run('told(new Error(text))'), want, text);
  }
  assert.equal(page.run("[given('Life flask'), given('Life Flask')].join('|')"), 'Lebensflasche|Life Flask');
});

test('the page keeps at most as many rules as the backend does', () => {
  const fs = require('node:fs');
  const path = require('node:path');
  const root = path.resolve(__dirname, '..', '..', '..');
  const backend = /kMostRules = (\d+);/.exec(fs.readFileSync(path.join(root, 'core/src/rules/rules.h'), 'utf8'));
  const page = /const MOST_RULES = (\d+);/.exec(fs.readFileSync(path.join(root, 'ui/js/core.js'), 'utf8'));
  assert.ok(backend && page);
  assert.equal(page[1], backend[1]);
});

test('told in English gives the text as it is', () => {
  const page = pageContext(['lang.js'], { languages: ['en-GB'] });
  assert.equal(page.run("told('Pick a key for Life flask.')"), 'Pick a key for Life flask.');
  assert.equal(page.run("lower('Life')"), 'life');
});

function tradePage() {
  return pageContext(['lang.js', 'kit.js', 'trade.js'], { languages: ['en-GB'] });
}

test('number keeps two decimals, or two digits below 0.1', () => {
  const page = tradePage();
  const cases = [
    [0, '0'],
    [-0.05, '-0.05'],
    [100, '100'],
    [12, '12'],
    [1.5, '1.5'],
    [0.0456, '0.046'],
    [1.006, '1.01'],
    [2.004, '2'],
    [-0, '0'],
  ];
  for (const [v, want] of cases) assert.equal(page.run('number(' + v + ')'), want, String(v));
});

test('age counts minutes, hours, days and months of 30 days', () => {
  const page = tradePage();
  const ago = (ms) => page.run('age(Date.now() - ' + ms + ')');
  const MIN = 60000;
  assert.equal(ago(30000), '1 min');
  assert.equal(ago(59 * MIN), '59 min');
  assert.equal(ago(90 * MIN), '2 h');
  assert.equal(ago(23 * 60 * MIN), '23 h');
  assert.equal(ago(3 * 1440 * MIN), '3 d');
  assert.equal(ago(45 * 1440 * MIN), '2 mo');
  assert.equal(ago(-10 * MIN), '1 min', 'the future counts as now');
  assert.equal(page.run('age(new Date(Date.now() - 2 * 3600000).toISOString())'), '2 h');
  assert.equal(page.run("[age('not a date'), age(null), age('')].join('|')"), '||');
});

test('money drops the Orb words and shows unknown ids as they are', () => {
  const page = tradePage();
  const got = page.run(`(() => {
    const known = { exalted: { name: 'Exalted Orb', image: '/ex.png' }, chance: { name: 'Orb of Chance', image: '/ch.png' } };
    return [money({ amount: 3, currency: 'exalted' }, known), money({ amount: 0.5, currency: 'chance' }, known),
      money({ amount: 12, currency: 'mirror' }, known)];
  })()`);
  assert.deepEqual(JSON.parse(JSON.stringify(got)), [
    { text: '3 Exalted', image: '/ex.png' },
    { text: '0.5 Chance', image: '/ch.png' },
    { text: '12 mirror' },
  ]);
});

test('label gives short stat labels in table order', () => {
  const page = tradePage();
  const cases = [
    ['+#% to Fire Resistance', 'Fire'],
    ['Adds # to # Physical Damage', 'Phys'],
    ['#% increased Rarity of Items found', 'Rarity'],
    ['+# to maximum Energy Shield', 'ES'],
    ['#% increased Movement Speed', 'Speed'],
    ['+#% to all Elemental Resistances', 'Res'],
    ['+# to Level of all Minion Skills', 'Level'],
    ['Grants Onslaught', 'Grants'],
    ['Thoroughlydescriptive effect', 'Thoroug'],
    ['# to # added', 'Mod'],
  ];
  for (const [text, want] of cases) {
    page.text = text;
    assert.equal(page.run('label(text)'), want, text);
  }
});

test('wantedBy writes the limits of a filter', () => {
  const page = tradePage();
  const cases = [
    [{ min: 10 }, '10+ Life'],
    [{ min: 5, max: 5 }, '5 Life'],
    [{ max: 20 }, 'up to 20 Life'],
    [{ min: 1.5, max: 3 }, '1.5-3 Life'],
    [{}, 'Life'],
    [{ min: null, max: null }, 'Life'],
    [{ lower: true, max: -3 }, '3+ Life'],
    [{ lower: true, min: -8, max: -3 }, '3-8 Life'],
    [{ lower: true, min: -8 }, 'up to 8 Life'],
  ];
  for (const [filter, want] of cases) {
    page.filter = filter;
    assert.equal(page.run("wantedBy(filter, 'Life')"), want, JSON.stringify(filter));
  }
});

function controlsPage() {
  const page = pageContext(['lang.js', 'kit.js', 'core.js'], { languages: ['en-GB'] });
  page.App = page.run('App');
  return page;
}

// Starts listening on a key button and sends `events` to the window;
// answers the keys taken and whether it still listens.
function capture(page, combo, events) {
  const taken = [];
  page.taken = (k) => taken.push(k);
  page.combo = combo;
  const button = page.run("keyButton('Key', { combo, text: () => 'old', onKey: (k) => taken(k) })");
  button.dispatchEvent(event('click'));
  for (const [type, fields] of events) {
    const e = event(type, fields);
    e.target = page.document.body;
    page.window.dispatchEvent(e);
  }
  return { taken, listening: button.classList.contains('picked') };
}

test('a key button without combo takes key codes with modifier bits', () => {
  const page = controlsPage();
  const cases = [
    [
      'Ctrl with 1',
      [
        ['keydown', { key: 'Control', keyCode: 0x11, ctrlKey: true }],
        ['keydown', { key: '1', code: 'Digit1', keyCode: 0x31, ctrlKey: true }],
      ],
      [0x231],
    ],
    [
      'Shift alone',
      [
        ['keydown', { key: 'Shift', keyCode: 0x10, shiftKey: true }],
        ['keyup', { key: 'Shift', keyCode: 0x10 }],
      ],
      [0x10],
    ],
    [
      'Shift alone released while Ctrl is held',
      [
        ['keydown', { key: 'Shift', keyCode: 0x10, shiftKey: true, ctrlKey: true }],
        ['keyup', { key: 'Shift', keyCode: 0x10, ctrlKey: true }],
      ],
      [0x210],
    ],
    ['a right click', [['mousedown', { button: 2 }]], [0x02]],
    ['the back button with Alt', [['mousedown', { button: 3, altKey: true }]], [0x405]],
    ['Print Screen on its release', [['keyup', { key: 'PrintScreen', keyCode: 0x2c }]], [0x2c]],
    [
      'a key typed while composing',
      [['keydown', { key: 'Process', code: 'KeyQ', keyCode: 229, isComposing: true }]],
      [0x51],
    ],
    ['Escape', [['keydown', { key: 'Escape', keyCode: 0x1b }]], []],
    [
      'a repeat, then F2',
      [
        ['keydown', { key: 'a', keyCode: 0x41, repeat: true }],
        ['keydown', { key: 'F2', keyCode: 0x71 }],
      ],
      [0x71],
    ],
  ];
  for (const [name, events, want] of cases) {
    const got = capture(page, false, events);
    assert.deepEqual(got.taken, want, name);
    assert.equal(got.listening, false, name + ' ends listening');
  }
  const still = capture(page, false, [['keydown', { key: 'Control', keyCode: 0x11, ctrlKey: true }]]);
  assert.deepEqual(still, { taken: [], listening: true }, 'a modifier alone waits');
});

test('a key button with combo takes shortcuts that hold Ctrl or Alt, or F keys', () => {
  const page = controlsPage();
  const cases = [
    [
      'Ctrl+Shift+N',
      [['keydown', { key: 'N', code: 'KeyN', keyCode: 0x4e, ctrlKey: true, shiftKey: true }]],
      ['Ctrl+Shift+N'],
      false,
    ],
    ['F5 alone', [['keydown', { key: 'F5', code: 'F5', keyCode: 0x74 }]], ['F5'], false],
    ['Alt+comma', [['keydown', { key: ',', code: 'Comma', keyCode: 0xbc, altKey: true }]], ['Alt+,'], false],
    [
      'Ctrl+Alt+9',
      [['keydown', { key: '9', code: 'Digit9', keyCode: 0x39, ctrlKey: true, altKey: true }]],
      ['Ctrl+Alt+9'],
      false,
    ],
    ['N alone is refused', [['keydown', { key: 'n', code: 'KeyN', keyCode: 0x4e }]], [], true],
    ['a right click is no shortcut', [['mousedown', { button: 2 }]], [], false],
  ];
  for (const [name, events, want, listening] of cases) {
    const got = capture(page, true, events);
    assert.deepEqual(got, { taken: want, listening }, name);
  }
});

test('a level bar steps by keys and calls both callbacks', () => {
  const page = controlsPage();
  const got = page.run(`(() => {
    const changes = [];
    let ends = 0;
    const bar = levelBar('Level', (v) => changes.push(v), () => ends++);
    const marker = bar.childNodes[1];
    const press = (key) => {
      const e = { type: 'keydown', key, preventDefault() { this.prevented = true; } };
      marker.dispatchEvent(e);
      return e.prevented === true;
    };
    const out = {};
    out.start = bar.value();
    press('PageUp');
    out.pageUp = [bar.value(), changes.slice(), ends];
    press('End');
    out.end = bar.value();
    press('ArrowLeft');
    out.left = bar.value();
    press('Home');
    out.home = bar.value();
    press('PageDown');
    out.floor = bar.value();
    out.other = press('a');
    out.now = marker.getAttribute('aria-valuenow');
    return out;
  })()`);
  assert.deepEqual(JSON.parse(JSON.stringify(got)), {
    start: 0.5,
    pageUp: [0.6, [0.6], 1],
    end: 0.99,
    left: 0.98,
    home: 0.01,
    floor: 0.01,
    other: false,
    now: '1',
  });
});

test('a number field clamps, and shows the stored value for an empty entry', () => {
  const page = controlsPage();
  const got = page.run(`(() => {
    let stored = 30;
    const box = numberField('', { min: 5, max: 120, step: 5 }, () => stored, (v) => (stored = Math.round(v)));
    const type = (text) => {
      box.input.value = text;
      box.input.dispatchEvent({ type: 'change' });
      return [stored, box.input.value];
    };
    return [type('500'), type(''), type('abc'), type('3'), type('12.6')];
  })()`);
  assert.deepEqual(JSON.parse(JSON.stringify(got)), [
    [120, '120'],
    [120, '120'],
    [120, '120'],
    [5, '5'],
    [13, '13'],
  ]);
});

test('costOf and whenOf tell the last answer of a kept search', () => {
  const page = tradePage();
  const got = page.run(`(() => {
    const ex = { name: 'Exalted Orb', image: '/ex.png' };
    const div = { name: 'Divine Orb', image: '/div.png' };
    const hour = 3600000;
    const answer = (amount, currency, at, league = 'Dawn') => ({
      at: Date.now() - at, league, total: 5, price: amount === null ? undefined : { amount, currency },
      currency: currency === 'exalted' ? ex : div,
    });
    const shown = (node) => [node.className, node.textContent];
    return [
      shown(costOf(null)),
      shown(costOf({ total: 3 })),
      shown(costOf({ total: 0 })),
      shown(costOf(answer(4.5, 'exalted', 0))),
      shown(whenOf({}, 'Dawn')),
      shown(whenOf({ last: answer(3, 'exalted', 2 * hour) }, 'Dawn')),
      shown(whenOf({ last: answer(3, 'exalted', 2 * hour, 'Standard') }, 'Dawn')),
      shown(whenOf({ last: answer(5, 'exalted', 0), before: answer(3, 'exalted', 3 * hour) }, 'Dawn')),
      shown(whenOf({ last: answer(2, 'exalted', 0), before: answer(3, 'exalted', 3 * hour) }, 'Dawn')),
      shown(whenOf({ last: answer(2, 'exalted', 0), before: answer(1, 'divine', 3 * hour) }, 'Dawn')),
      shown(whenOf({ last: answer(2, 'exalted', 0), before: answer(null, 'divine', 3 * hour) }, 'Dawn')),
    ];
  })()`);
  assert.deepEqual(JSON.parse(JSON.stringify(got)), [
    ['cost quiet', 'Not searched yet'],
    ['cost quiet', 'No price'],
    ['cost quiet', 'None listed'],
    ['cost', '4.5 Exalted'],
    ['when', ''],
    ['when', '2 h ago'],
    ['when', 'Standard, 2 h ago'],
    ['when up', 'was 3, 3 h ago'],
    ['when down', 'was 3, 3 h ago'],
    ['when', 'was 1 Divine, 3 h ago'],
    ['when', '1 min ago'],
  ]);
});
