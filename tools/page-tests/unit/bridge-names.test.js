// The reader of the command and event names the pages use
// (bridge-names.js): what it takes as a name, what it follows, and what it
// reports as unreadable.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { namesUsed, faults } = require('../bridge-names');

const names = (used, kind) => [...used[kind].keys()].sort();

test('literal names of both kinds are read with their places', () => {
  const used = namesUsed([
    { file: 'a.js', text: "invoke('get_config');\nlisten('status', () => {});\ninvoke(`price_view`, {});" },
    { file: 'b.js', text: "const on = true;\ninvoke(on ? 'price_pin' : 'price_avoid');" },
  ]);
  assert.deepEqual(names(used, 'commands'), ['get_config', 'price_avoid', 'price_pin', 'price_view']);
  assert.deepEqual(names(used, 'events'), ['status']);
  assert.deepEqual(used.commands.get('get_config'), ['a.js:1']);
  assert.deepEqual(used.unreadable, []);
});

test('a name handed through a parameter is followed to the calls that give it', () => {
  const cases = [
    // A closure's helper, called in its own file.
    ['function Tab() { async function call(name, args) { await invoke(name, args); } call("account_sync"); }', ''],
    // An arrow function kept in a variable, its name in the second place.
    ['function Tab() { const send = (button, command) => invoke(command); send(null, "builds_add"); }', ''],
    // A top-level function, called from another script.
    ['function ask(name) { return invoke(name); }', 'ask("account_ask");'],
    // Two steps of forwarding.
    ['function ask(name) { return invoke(name); }\nfunction askTwice(n) { ask(n); }', 'askTwice("log_view");'],
  ];
  for (const [a, b] of cases) {
    const used = namesUsed([
      { file: 'a.js', text: a },
      { file: 'b.js', text: b },
    ]);
    assert.equal(used.unreadable.length, 0, `${a} | ${b}: ${used.unreadable}`);
    assert.equal(used.commands.size, 1, `${a} | ${b}`);
  }
});

test("a closure's helper is not matched by a call of the same name in another script", () => {
  const used = namesUsed([
    { file: 'a.js', text: 'function Tab() { function call(name) { return invoke(name); } call("notes_view"); }' },
    { file: 'b.js', text: 'function call(x) { return x; }\ncall("not_a_command");' },
  ]);
  assert.deepEqual(names(used, 'commands'), ['notes_view']);
});

test('a name the reader cannot see is reported, never passed', () => {
  const cases = [
    "invoke('price_' + kind);",
    'invoke(names[0]);',
    'invoke();',
    // Forwarded, but the function is only passed along as a value.
    'list.forEach((name) => invoke(name));',
  ];
  for (const text of cases) {
    const used = namesUsed([{ file: 'a.js', text }]);
    assert.equal(used.unreadable.length, 1, text);
  }
});

test("a call named like one of Object's own members is not taken for the bridge", () => {
  const used = namesUsed([
    { file: 'a.js', text: 'function sorted(rows, valueOf) { return rows.map((r) => valueOf(r)); }' },
  ]);
  assert.deepEqual(used.unreadable, []);
  assert.equal(used.commands.size + used.events.size, 0);
});

test("names that are not the backend's are the faults, each with its places", () => {
  const used = namesUsed([{ file: 'a.js', text: "invoke('get_config');\ninvoke('get_konfig');\nlisten('stats', f);" }]);
  const found = faults(used, { commands: ['get_config'], events: ['status'] });
  assert.deepEqual(found, [
    'a.js:2: command "get_konfig" is not the backend\'s',
    'a.js:3: event "stats" is not the backend\'s',
  ]);
});
