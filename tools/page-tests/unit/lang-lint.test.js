// The translation lint over small made-up trees: each fault makes it fail.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { lint, repositoryOptions, scriptStrings, cppStrings } = require('../../lang-lint');

const CODES = ['vi', 'de', 'es', 'fr', 'pt', 'ru', 'ko', 'zh'];
const KEYS = ['Start', 'Pressed {0}.', 'Pick a key for {0}.', 'Open Brindlet', 'Later text'];
const GOOD = {
  Start: 'Los',
  'Pressed {0}.': '{0} gedrückt.',
  'Pick a key for {0}.': 'Wähle eine Taste für {0}.',
  'Open Brindlet': 'Brindlet öffnen',
  'Later text': 'Später',
};

function table(pairs) {
  const lines = pairs.map(([k, v]) => JSON.stringify(k) + ': ' + JSON.stringify(v) + ',');
  return "'use strict';\nObject.assign(WORDS, {\n" + lines.join('\n') + '\n});\n';
}

// A tree with the key list, eight tables, one page script, one page and
// one backend source; `change` edits the files before the lint runs.
function tree(change = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'lang-lint-'));
  const files = {
    'tools/lang-keys.json': JSON.stringify(KEYS),
    'tools/lang-later-keys.json': JSON.stringify(['Later text']),
    'ui/js/page.js':
      "'use strict';\n// a comment with it's quote\nconst x = tr('Start');\nconst y = tr`Pressed ${x}.`;\nconst re = /'/;\n",
    'ui/js/trade.js': "'use strict';\nconst LABELS = [[/start/i, 'Start']];\nconst FACT_LABELS = { go: 'Start' };\n",
    'ui/index.html':
      '<!doctype html><title>Brindlet</title><body><button id="arm">Start  Ctrl+9</button><p aria-label="Start">Start</p></body>',
    'app/src/words.cpp': 'auto a = "Open Brindlet";\n',
    'core/src/check.cpp': 'std::string f(std::string n) { return "Pick a key for " + n + "."; }\n',
  };
  for (const code of CODES) files['ui/lang/' + code + '.js'] = table(KEYS.map((k) => [k, GOOD[k]]));
  Object.assign(files, change);
  for (const [rel, text] of Object.entries(files)) {
    if (text === null) continue;
    const file = path.join(root, rel);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
  }
  return root;
}

function problems(change) {
  const root = tree(change);
  try {
    return lint(repositoryOptions(root)).problems;
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
}

const pairs = (edit) =>
  KEYS.map((k) => [k, GOOD[k]])
    .filter(Boolean)
    .map(edit);

test('a sound tree passes', () => {
  assert.deepEqual(problems(), []);
});

const FAULTS = [
  ['a table is missing', { 'ui/lang/ko.js': null }, /ko: no table/],
  ['a key is missing', { 'ui/lang/de.js': table(pairs((p) => p).slice(1)) }, /de: missing key "Start"/],
  [
    'two keys change places',
    { 'ui/lang/fr.js': table([KEYS[1], KEYS[0], ...KEYS.slice(2)].map((k) => [k, GOOD[k]])) },
    /fr: keys out of order/,
  ],
  [
    'a key is written twice',
    { 'ui/lang/es.js': table([...pairs((p) => p), ['Start', 'Otra']]) },
    /es: key written twice/,
  ],
  [
    'a key that is not in the list',
    { 'ui/lang/vi.js': table([...pairs((p) => p), ['Extra', 'x']]) },
    /vi: key not in the list/,
  ],
  [
    'a placeholder is lost',
    { 'ui/lang/ru.js': table(pairs(([k, v]) => [k, k === 'Pressed {0}.' ? 'Нажато.' : v])) },
    /ru: placeholders of "Pressed \{0\}\."/,
  ],
  [
    'an empty translation',
    { 'ui/lang/pt.js': table(pairs(([k, v]) => [k, k === 'Start' ? ' ' : v])) },
    /pt: empty translation of "Start"/,
  ],
  [
    'the product name is translated',
    { 'ui/lang/zh.js': table(pairs(([k, v]) => [k, k === 'Open Brindlet' ? '打开程序' : v])) },
    /zh: "Brindlet" lost/,
  ],
  [
    'a table that does not run',
    { 'ui/lang/de.js': 'Object.assign(WORDS, {\n"Start": \'x\'\n' },
    /de: the table does not run/,
  ],
  [
    'a page asks for a text with no key',
    { 'ui/js/page.js': "tr('Start'); tr`Pressed ${1}.`; tr('Unknown text');" },
    /ui\/js\/page.js: text not in the tables: "Unknown text"/,
  ],
  [
    'a static page text with no key',
    { 'ui/index.html': '<p>Start</p><p data-tip="No such tip">x</p>' },
    /ui\/index.html: text not in the tables: "No such tip"/,
  ],
  ['a key nobody uses', { 'app/src/words.cpp': 'auto a = "Open it";\n' }, /key used by nothing: "Open Brindlet"/],
  [
    'a later key that is used now',
    { 'ui/js/later.js': "tr('Later text');" },
    /later list: now used, take it off the list: "Later text"/,
  ],
  [
    'a short label is over 7 characters',
    { 'ui/lang/de.js': table(pairs(([k, v]) => [k, k === 'Start' ? 'Losgehen' : v])) },
    /de: the short label "Start" is over 7 characters: "Losgehen"/,
  ],
  ['the short labels do not read', { 'ui/js/trade.js': 'const LABELS = 1;\n' }, /the short labels do not read/],
  [
    'a later key that is no key',
    { 'tools/lang-later-keys.json': JSON.stringify(['Later text', 'Gone']) },
    /later list: not a key: "Gone"/,
  ],
];

for (const [name, change, expected] of FAULTS) {
  test('fails when ' + name, () => {
    const found = problems(change);
    assert.ok(
      found.some((p) => expected.test(p)),
      'expected ' + expected + ' among:\n' + found.join('\n'),
    );
  });
}

test('a short label of 7 characters beyond 16 bits each passes', () => {
  // 7 code points, 14 UTF-16 units.
  assert.deepEqual(problems({ 'ui/lang/ru.js': table(pairs(([k, v]) => [k, k === 'Start' ? '𝔏𝔬𝔰𝔤𝔢𝔥𝔫' : v])) }), []);
});

test('script strings: quotes in comments and regular expressions are no strings; templates keep their places', () => {
  const got = scriptStrings(
    "// don't\nconst a = /'x/g; const b = 'it\\'s'; /* \"no\" */ const c = `Pressed ${a + `x`}.`; const d = \"two\";",
  ).map((s) => s.value);
  assert.deepEqual(got, ["it's", 'Pressed {0}.', 'two']);
});

test('C++ strings: adjacent literals join, comments and characters are skipped', () => {
  const got = cppStrings('// "no"\nchar q = \'"\'; auto s = "Some of "\n  "what"; auto r = R"(raw "x")"; /* "no" */');
  assert.deepEqual(got, ['Some of what', 'raw "x"']);
});
