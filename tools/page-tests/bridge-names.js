// The command and event names the pages' scripts use, read from their
// syntax: the first argument of every `invoke(…)` and `listen(…)`. A name
// handed in through a parameter is followed to the calls of the function
// that forwards it (account.js's `call(name)`, builds_add.js's `tryAdd(…,
// command, …)`), so that every name a page can send is a literal somewhere.
// A name built at run time, or a forwarding function never called with one,
// is reported as unreadable: the check would otherwise pass what it cannot
// see.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const acorn = require('acorn');

const BRIDGE_CALLS = new Map([
  ['invoke', 'commands'],
  ['listen', 'events'],
]);

function isFunction(node) {
  return (
    node.type === 'FunctionDeclaration' || node.type === 'FunctionExpression' || node.type === 'ArrowFunctionExpression'
  );
}

// Calls `visit(node, ancestors)` for every node, parents first.
function walk(node, visit, ancestors = []) {
  visit(node, ancestors);
  ancestors.push(node);
  for (const [key, value] of Object.entries(node)) {
    if (key === 'loc' || key === 'start' || key === 'end') continue;
    if (Array.isArray(value)) {
      for (const child of value) if (child && typeof child.type === 'string') walk(child, visit, ancestors);
    } else if (value && typeof value.type === 'string') {
      walk(value, visit, ancestors);
    }
  }
  ancestors.pop();
}

// The name a function is called by: its own, or the variable or property
// it is given to. Null for one passed along as a value.
function functionName(fn, parent) {
  if (fn.id) return fn.id.name;
  if (parent && parent.type === 'VariableDeclarator' && parent.id.type === 'Identifier') return parent.id.name;
  if (parent && parent.type === 'Property' && parent.key.type === 'Identifier') return parent.key.name;
  if (parent && parent.type === 'AssignmentExpression' && parent.left.type === 'Identifier') return parent.left.name;
  return null;
}

// Whether the function at `ancestors[i]` is declared at the top of its
// script.
function isTopLevel(ancestors, i) {
  const parent = ancestors[i - 1];
  if (parent && parent.type === 'Program') return true;
  return (
    parent &&
    parent.type === 'VariableDeclarator' &&
    ancestors[i - 2] &&
    ancestors[i - 2].type === 'VariableDeclaration' &&
    ancestors[i - 3] &&
    ancestors[i - 3].type === 'Program'
  );
}

function parameterIndex(fn, name) {
  return fn.params.findIndex(
    (p) =>
      (p.type === 'Identifier' && p.name === name) ||
      (p.type === 'AssignmentPattern' && p.left.type === 'Identifier' && p.left.name === name),
  );
}

// Reads one source. `sources` is [{file, text}]; the answer maps each kind
// ("commands", "events") to a Map of name → ["file:line", …], beside the
// places whose name could not be read.
function namesUsed(sources) {
  const parsed = sources.map(({ file, text }) => ({
    file,
    ast: acorn.parse(text, { ecmaVersion: 'latest', sourceType: 'script', locations: true, allowHashBang: true }),
  }));
  const found = { commands: new Map(), events: new Map() };
  const unreadable = [];
  const where = (file, node) => `${file}:${node.loc.start.line}`;
  const add = (kind, name, place) => {
    if (!found[kind].has(name)) found[kind].set(name, []);
    found[kind].get(name).push(place);
  };

  // Every call by callee name, with the file it is in. A function declared
  // at the top of a classic script is callable from every page script; one
  // inside a closure only from its own file.
  const calls = [];
  for (const { file, ast } of parsed) {
    walk(ast, (node) => {
      if (node.type === 'CallExpression' && node.callee.type === 'Identifier') {
        calls.push({ file, callee: node.callee.name, node });
      }
    });
  }

  // What an argument expression names: each literal it can be, or a
  // parameter to follow further.
  function resolve(kind, expr, ancestors, file, depth) {
    if (expr && expr.type === 'Literal' && typeof expr.value === 'string') {
      add(kind, expr.value, where(file, expr));
      return;
    }
    if (expr && expr.type === 'TemplateLiteral' && expr.expressions.length === 0) {
      add(kind, expr.quasis[0].value.cooked, where(file, expr));
      return;
    }
    if (expr && expr.type === 'ConditionalExpression') {
      resolve(kind, expr.consequent, ancestors, file, depth);
      resolve(kind, expr.alternate, ancestors, file, depth);
      return;
    }
    if (expr && expr.type === 'Identifier' && depth < 4) {
      for (let i = ancestors.length - 1; i >= 0; i--) {
        const fn = ancestors[i];
        if (!isFunction(fn)) continue;
        const index = parameterIndex(fn, expr.name);
        if (index < 0) continue;
        const name = functionName(fn, ancestors[i - 1]);
        const global = isTopLevel(ancestors, i);
        const sites = name ? calls.filter((c) => c.callee === name && (global || c.file === file)) : [];
        if (sites.length === 0) {
          unreadable.push(`${where(file, expr)}: "${expr.name}" is forwarded by a function never called by name`);
          return;
        }
        for (const site of sites) {
          const arg = site.node.arguments[index];
          const siteAncestors = ancestorsOf(site.file, site.node);
          resolve(kind, arg, siteAncestors, site.file, depth + 1);
        }
        return;
      }
    }
    unreadable.push(`${where(file, expr || { loc: { start: { line: 0 } } })}: a name made at run time`);
  }

  const ancestry = new Map();
  function ancestorsOf(file, target) {
    const key = `${file}:${target.start}`;
    if (ancestry.has(key)) return ancestry.get(key);
    const { ast } = parsed.find((p) => p.file === file);
    let chain = [];
    walk(ast, (node, ancestors) => {
      if (node === target) chain = ancestors.slice();
    });
    ancestry.set(key, chain);
    return chain;
  }

  for (const { file, ast } of parsed) {
    walk(ast, (node, ancestors) => {
      if (node.type !== 'CallExpression' || node.callee.type !== 'Identifier') return;
      const kind = BRIDGE_CALLS.get(node.callee.name);
      if (!kind) return;
      resolve(kind, node.arguments[0], ancestors.slice(), file, 0);
    });
  }
  return { ...found, unreadable };
}

// The scripts of the pages in `uiDir`: every script file under it.
function pageSources(uiDir) {
  const out = [];
  const visit = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) visit(full);
      else if (entry.name.endsWith('.js')) {
        out.push({ file: path.relative(uiDir, full), text: fs.readFileSync(full, 'utf8') });
      }
    }
  };
  visit(uiDir);
  return out;
}

// The faults of `used` against what the backend has: `known` is
// {commands: [...], events: [...]}.
function faults(used, known) {
  const out = [...used.unreadable];
  for (const kind of ['commands', 'events']) {
    const have = new Set(known[kind]);
    for (const [name, places] of used[kind]) {
      if (!have.has(name)) {
        out.push(`${places.join(', ')}: ${kind === 'commands' ? 'command' : 'event'} "${name}" is not the backend's`);
      }
    }
  }
  return out;
}

module.exports = { namesUsed, pageSources, faults };
