#!/usr/bin/env node
// Checks the translation tables of the pages against the English key list
// and against the texts that the pages and the backend use.
//
//   node tools/lang-lint.js            checks the repository
//   node tools/lang-lint.js --unused   also lists keys nobody uses yet
//
// Exits with 1 and one line per problem when anything is wrong.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const CODES = ['vi', 'de', 'es', 'fr', 'pt', 'ru', 'ko', 'zh'];
const PRODUCT = 'Brindlet';

// Static page texts that scripts replace at run time and that are not
// translated: a shortcut, or a start/stop label holding one.
const RUN_TIME_TEXT = /^(?:(?:Start|Stop)\s+)?(?:Ctrl|Alt|Shift)(?:\+[\w]+)+$/;

function placeholders(text) {
  return (String(text).match(/\{\d\}/g) || []).sort();
}

function sameList(a, b) {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

function walk(dir, test) {
  if (!fs.existsSync(dir)) return [];
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...walk(full, test));
    else if (test(full)) out.push(full);
  }
  return out.sort();
}

// Where the comment that starts at `i` ends, or -1 when none starts there
// (the same for scripts and C++).
function commentEnd(source, i) {
  if (source[i] !== '/') return -1;
  if (source[i + 1] === '/') {
    const end = source.indexOf('\n', i);
    return end < 0 ? source.length : end;
  }
  if (source[i + 1] === '*') {
    const end = source.indexOf('*/', i + 2);
    return end < 0 ? source.length : end + 2;
  }
  return -1;
}

// The value of a JavaScript string literal's text (without its quotes).
function jsString(quote, body) {
  try {
    return vm.runInNewContext(quote + body + quote);
  } catch (_) {
    return null;
  }
}

// Every string literal of a script, as {value, before}: `before` is the code
// right before the literal, so a caller can tell what it is passed to.
// Template literals give their fixed parts joined by "{0}", "{1}", ...
function scriptStrings(source) {
  const out = [];
  let i = 0;
  let last = ''; // the last significant character outside strings and comments
  const n = source.length;
  while (i < n) {
    const c = source[i];
    const skipped = commentEnd(source, i);
    if (skipped >= 0) {
      i = skipped;
      continue;
    }
    if (c === '/' && (last === '' || '(,=:[!&|?{};+-*%<>~^'.includes(last))) {
      // A regular expression literal.
      let j = i + 1;
      let inClass = false;
      while (j < n && source[j] !== '\n') {
        if (source[j] === '\\') j += 2;
        else {
          if (source[j] === '[') inClass = true;
          else if (source[j] === ']') inClass = false;
          else if (source[j] === '/' && !inClass) break;
          j++;
        }
      }
      i = j + 1;
      last = 'x';
      continue;
    }
    if (c === "'" || c === '"') {
      let j = i + 1;
      while (j < n && source[j] !== c && source[j] !== '\n') j += source[j] === '\\' ? 2 : 1;
      const value = jsString(c, source.slice(i + 1, j));
      if (value !== null) out.push({ value, before: source.slice(Math.max(0, i - 12), i) });
      i = j + 1;
      last = 'x';
      continue;
    }
    if (c === '`') {
      // Fixed parts only; inserted expressions are skipped (no nesting of
      // templates inside them in the pages).
      let j = i + 1;
      let text = '';
      let count = 0;
      while (j < n && source[j] !== '`') {
        if (source[j] === '\\') {
          text += source.slice(j, j + 2);
          j += 2;
        } else if (source[j] === '$' && source[j + 1] === '{') {
          let depth = 1;
          j += 2;
          while (j < n && depth > 0) {
            if (source[j] === '{') depth++;
            else if (source[j] === '}') depth--;
            j++;
          }
          text += '{' + count++ + '}';
        } else {
          text += source[j++];
        }
      }
      const value = jsString('`', text.replace(/\$/g, '\\$'));
      if (value !== null) out.push({ value, before: source.slice(Math.max(0, i - 12), i), template: true });
      i = j + 1;
      last = 'x';
      continue;
    }
    if (!/\s/.test(c)) last = c;
    i++;
  }
  return out;
}

// Every string literal of a C++ source, adjacent literals joined.
function cppStrings(source) {
  const out = [];
  let i = 0;
  const n = source.length;
  let run = null;
  while (i < n) {
    const c = source[i];
    const skipped = commentEnd(source, i);
    if (skipped >= 0) {
      i = skipped;
      continue;
    }
    if (c === "'" && !/[0-9a-fA-F]/.test(source[i - 1] || '')) {
      let j = i + 1;
      while (j < n && source[j] !== "'") j += source[j] === '\\' ? 2 : 1;
      i = j + 1;
      continue;
    }
    if (c === 'R' && source[i + 1] === '"') {
      const open = source.indexOf('(', i + 2);
      const delim = source.slice(i + 2, open);
      const end = source.indexOf(')' + delim + '"', open);
      if (open > 0 && end > 0) {
        out.push(source.slice(open + 1, end));
        i = end + delim.length + 2;
        continue;
      }
    }
    if (c === '"') {
      let j = i + 1;
      while (j < n && source[j] !== '"' && source[j] !== '\n') j += source[j] === '\\' ? 2 : 1;
      let value = source
        .slice(i + 1, j)
        .replace(/\\(["'\\])/g, '$1')
        .replace(/\\n/g, '\n');
      if (run !== null) {
        out[out.length - 1] += value;
      } else {
        out.push(value);
      }
      run = true;
      i = j + 1;
      // Literals written next to each other are one text.
      const rest = source.slice(i).match(/^\s*/)[0];
      if (source[i + rest.length] !== '"') run = null;
      continue;
    }
    i++;
  }
  return out;
}

function decodeHtml(text) {
  return text
    .replace(/&nbsp;/g, '\u00a0')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&#39;|&apos;/g, "'")
    .replace(/&amp;/g, '&');
}

// The fixed texts of a page: text nodes (outside scripts and styles) and
// the values of aria-label and data-tip.
function htmlTexts(source) {
  const body = source.replace(/<script[\s\S]*?<\/script>/gi, '').replace(/<style[\s\S]*?<\/style>/gi, '');
  const out = [];
  for (const m of body.matchAll(/>([^<]+)</g)) {
    const t = decodeHtml(m[1]).trim();
    if (t) out.push(t);
  }
  for (const m of body.matchAll(/\s(?:aria-label|data-tip)="([^"]*)"/g)) out.push(decodeHtml(m[1]).trim());
  return out;
}

// The keys of one table file in the order of its lines, and the table as
// the pages get it.
function readTable(file) {
  const source = fs.readFileSync(file, 'utf8');
  const lines = [];
  for (const line of source.split(/\r?\n/)) {
    const m = /^\s*("(?:[^"\\]|\\.)*")\s*:/.exec(line);
    if (m) lines.push(JSON.parse(m[1]));
  }
  const context = { WORDS: Object.create(null), Object };
  vm.runInNewContext(source, context, { filename: file });
  return { lines, words: context.WORDS };
}

// The short labels that trade.js shows in tight columns: every LABELS and
// FACT_LABELS label and the fallback "Mod". None when the script is missing.
const SHORT_LABEL_LIMIT = 7;

function shortLabels(file) {
  if (!fs.existsSync(file)) return [];
  const context = vm.createContext({});
  vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
  const labels = vm.runInContext('[...LABELS.map((row) => row[1]), ...Object.values(FACT_LABELS)]', context);
  return [...new Set([...labels, 'Mod'])];
}

function lint(options) {
  const problems = [];
  const keys = JSON.parse(fs.readFileSync(options.keysFile, 'utf8'));
  const keySet = new Set(keys);
  if (keySet.size !== keys.length) problems.push('the key list holds a key twice');
  const later = fs.existsSync(options.laterFile) ? JSON.parse(fs.readFileSync(options.laterFile, 'utf8')) : [];
  let labels = [];
  try {
    labels = shortLabels(options.tradeScript);
  } catch (e) {
    problems.push('the short labels do not read: ' + e.message);
  }

  for (const code of CODES) {
    const file = path.join(options.langDir, code + '.js');
    if (!fs.existsSync(file)) {
      problems.push(code + ': no table ' + path.relative(options.root, file));
      continue;
    }
    let table;
    try {
      table = readTable(file);
    } catch (e) {
      problems.push(code + ': the table does not run: ' + e.message);
      continue;
    }
    const { lines, words } = table;
    const seen = new Set();
    for (const k of lines) {
      if (seen.has(k)) problems.push(code + ': key written twice: ' + JSON.stringify(k));
      seen.add(k);
    }
    for (const k of keys) if (!seen.has(k)) problems.push(code + ': missing key ' + JSON.stringify(k));
    for (const k of lines) if (!keySet.has(k)) problems.push(code + ': key not in the list: ' + JSON.stringify(k));
    const common = lines.filter((k) => keySet.has(k));
    const reference = keys.filter((k) => seen.has(k));
    const at = common.findIndex((k, i) => k !== reference[i]);
    if (at >= 0) problems.push(code + ': keys out of order from ' + JSON.stringify(common[at]));
    for (const k of lines) {
      const said = words[k];
      if (typeof said !== 'string' || said.trim() === '') {
        problems.push(code + ': empty translation of ' + JSON.stringify(k));
        continue;
      }
      if (!sameList(placeholders(k), placeholders(said))) {
        problems.push(code + ': placeholders of ' + JSON.stringify(k) + ' differ in ' + JSON.stringify(said));
      }
      const named = (k.match(new RegExp(PRODUCT, 'g')) || []).length;
      const kept = (said.match(new RegExp(PRODUCT, 'g')) || []).length;
      if (kept < named) problems.push(code + ': "' + PRODUCT + '" lost in ' + JSON.stringify(said));
    }
    // Code points, as a player counts letters.
    for (const k of labels) {
      const said = words[k];
      if (typeof said === 'string' && [...said].length > SHORT_LABEL_LIMIT) {
        problems.push(
          code +
            ': the short label ' +
            JSON.stringify(k) +
            ' is over ' +
            SHORT_LABEL_LIMIT +
            ' characters: ' +
            JSON.stringify(said),
        );
      }
    }
  }

  // What the pages ask to be translated.
  const scripts = walk(options.pagesDir, (f) => f.endsWith('.js') && !f.startsWith(options.langDir + path.sep));
  const pages = walk(options.pagesDir, (f) => f.endsWith('.html'));
  const pageLiterals = new Set();
  const asked = [];
  for (const file of scripts) {
    const rel = path.relative(options.root, file);
    for (const s of scriptStrings(fs.readFileSync(file, 'utf8'))) {
      pageLiterals.add(s.value);
      const direct = /\b(?:tr|told|given)\(\s*$/.test(s.before) || (s.template && /\btr$/.test(s.before));
      if (direct) asked.push([rel, s.value]);
    }
  }
  for (const file of pages) {
    const rel = path.relative(options.root, file);
    for (const t of htmlTexts(fs.readFileSync(file, 'utf8'))) {
      pageLiterals.add(t);
      if (t !== PRODUCT && !RUN_TIME_TEXT.test(t)) asked.push([rel, t]);
    }
  }
  for (const [rel, text] of asked) {
    if (!keySet.has(text)) problems.push(rel + ': text not in the tables: ' + JSON.stringify(text));
  }

  // What the backend sends: whole texts, or the fixed parts of a text built
  // around values.
  const backend = [];
  for (const dir of options.backendDirs) {
    for (const file of walk(dir, (f) => /\.(?:cpp|h)$/.test(f)))
      backend.push(...cppStrings(fs.readFileSync(file, 'utf8')));
  }
  const backendSet = new Set(backend);
  const inBackend = (key) => {
    if (backendSet.has(key)) return true;
    const parts = key
      .split(/\{\d\}/)
      .map((p) => p.trim())
      .filter((p) => p.length >= 3);
    return parts.length > 0 && key !== parts[0] && parts.every((p) => backend.some((s) => s.includes(p)));
  };
  const used = (key) => pageLiterals.has(key) || inBackend(key);

  const laterSet = new Set(later);
  for (const k of later) {
    if (!keySet.has(k)) problems.push('later list: not a key: ' + JSON.stringify(k));
    else if (used(k)) problems.push('later list: now used, take it off the list: ' + JSON.stringify(k));
  }
  const unused = keys.filter((k) => !laterSet.has(k) && !used(k));
  for (const k of unused) problems.push('key used by nothing: ' + JSON.stringify(k));
  return { problems, unused: keys.filter((k) => !used(k)) };
}

function repositoryOptions(root) {
  return {
    root,
    keysFile: path.join(root, 'tools', 'lang-keys.json'),
    laterFile: path.join(root, 'tools', 'lang-later-keys.json'),
    langDir: path.join(root, 'ui', 'lang'),
    tradeScript: path.join(root, 'ui', 'js', 'trade.js'),
    pagesDir: path.join(root, 'ui'),
    backendDirs: [path.join(root, 'app', 'src'), path.join(root, 'core', 'src')],
  };
}

module.exports = { lint, repositoryOptions, readTable, scriptStrings, cppStrings, htmlTexts };

if (require.main === module) {
  const root = path.resolve(__dirname, '..');
  const { problems, unused } = lint(repositoryOptions(root));
  if (process.argv.includes('--unused')) console.log(JSON.stringify(unused, null, 0).replace(/","/g, '",\n"'));
  for (const p of problems) console.error('lang-lint: ' + p);
  process.exit(problems.length ? 1 : 0);
}
