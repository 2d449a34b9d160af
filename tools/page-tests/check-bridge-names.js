#!/usr/bin/env node
// Checks every command and event name the pages use against the ones the
// backend registers and sends, as the program itself lists them:
//
//   node check-bridge-names.js <brindlet_bridge_names> <ui folder>
//
// It first proves on a small page of wrong names that it sees them, then
// reads the real pages.
'use strict';

const { spawnSync } = require('node:child_process');
const { namesUsed, pageSources, faults } = require('./bridge-names');

const [lister, uiDir] = process.argv.slice(2);
if (!lister || !uiDir) {
  console.error('usage: check-bridge-names.js <brindlet_bridge_names> <ui folder>');
  process.exit(2);
}
const listed = spawnSync(lister, [], { encoding: 'utf8' });
if (listed.status !== 0) {
  console.error(`bridge names: ${lister} failed: ${listed.stderr || listed.error}`);
  process.exit(1);
}
const known = JSON.parse(listed.stdout);
if (!known.commands.length || !known.events.length) {
  console.error('bridge names: the backend listed no commands or no events');
  process.exit(1);
}

// The check's own proof: a known name of each kind passes, a wrong one of
// each kind (direct and forwarded) is reported.
const wrong = namesUsed([
  {
    file: 'wrong.js',
    text: `
      invoke('${known.commands[0]}');
      listen('${known.events[0]}', () => {});
      invoke('no_such_command');
      listen('no-such-event', () => {});
      function call(name) { return invoke(name); }
      call('forwarded_wrong_name');
      invoke('price_' + kind);
    `,
  },
]);
const seen = faults(wrong, known);
const expected = ['no_such_command', 'no-such-event', 'forwarded_wrong_name', 'a name made at run time'];
const missed = expected.filter((w) => !seen.some((f) => f.includes(w)));
if (missed.length || seen.length !== expected.length) {
  console.error('bridge names: the check did not see the wrong names it was shown:');
  for (const f of seen) console.error('  saw: ' + f);
  for (const m of missed) console.error('  missed: ' + m);
  process.exit(1);
}

const used = namesUsed(pageSources(uiDir));
const found = faults(used, known);
for (const f of found) console.error(f);
const count = used.commands.size + used.events.size;
console.log(`bridge names: ${used.commands.size} commands and ${used.events.size} events used by the pages`);
console.log(`${count - found.length} passed, ${found.length} failed`);
process.exit(found.length ? 1 : 0);
