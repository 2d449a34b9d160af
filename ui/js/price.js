// The price window: the rail of checks, the card of the active check with
// its summary and sellers, the countdown while the trade site limits
// searches, typing mode and the areas the window shows. The backend keeps
// the checks and the window's state; this page draws each view it is sent.
'use strict';

const ROWS = 6;
const COLUMNS = 3;
// Currency pictures come from the game's image host and nowhere else.
const IMAGE_ORIGIN = 'https://web.poecdn.com/';

// Value columns for the totals of a search: head text and tooltip.
const TOTALS = {
  dps: ['DPS', 'Damage per second'],
  pdps: ['pDPS', 'Physical damage per second'],
  edps: ['eDPS', 'Elemental damage per second'],
  resistance: ['Res', 'Total resistance, with chaos'],
  life: ['Life', 'Total life, with 2 for each Strength'],
  es: ['ES', 'Energy shield'],
  mana: ['Mana', 'Total mana, with 2 for each Intelligence'],
  attributes: ['Attr', 'Total Strength, Dexterity and Intelligence'],
};
// pDPS and eDPS read the same in every language.
const FIXED_HEADS = new Set(['pDPS', 'eDPS']);

// Title and text of the card for a check without a result; a text of null
// stands for the animated bar.
const MESSAGES = {
  searching: ['Searching the trade site', null],
  limited: ['Too many searches at once', ''],
  empty: ['No one is selling this', 'Switch a filter off, or drag a diamond left.'],
  no_item: ['No item under your cursor', 'Point at an item, then press {0}.'],
  learning: ["Getting item names in your game's language", null],
  unlearned: ["Can't get item names in your game's language", 'Check your internet, then press {0} again.'],
  // An unlearned check whose language the names data has no names for:
  // pressing again would not help.
  lacking: ["No item names in your game's language yet", "The names data has none for this language, so its items can't be looked up."],
  unknown_item: ["This item isn't on the trade site", "Its price can't be looked up."],
  offline: ["Can't reach the trade site", 'Check your internet, then press {0} again.'],
  refused: ['The trade site turned this down', ''],
};
const WARNED = new Set(['limited', 'offline', 'refused', 'unlearned']);

const TILE_TEXT = {
  searching: 'Searching',
  empty: 'None listed',
  unknown_item: 'No price',
  offline: 'No connection',
  refused: 'No answer',
};

const PIN = 'M7 2h6l-1 6 3 3H5l3-3zM10 11v7';

let view = null;
// Per-check memory, by check id.
const edits = new Map();
const found = new Map();
const sorts = new Map();
const paid = new Map();

let shownId = null;
// Counts size changes: a later change makes the waiting steps of an
// earlier one void.
let paint = 0;
const clock = Searches.countdown();
let typing = false;
// The view last taken, as text: an equal one changes nothing.
let takenText = null;
// Set while the window is hidden and a view waits to be drawn.
let owed = false;
// The view drawn last.
let lastDrawn = null;
// What each part was last drawn from, so an unchanged part is not redrawn.
const drawn = { title: '', summary: '', sellers: '', actions: '' };
const tiles = new Map();
// Set when a new view changed something drawn, so the card is measured.
let touched = false;
// The sellers table's cells by listing id, for the slide of a sort.
let lines = new Map();

const card = $('card');
const rail = $('rail');

$('pin').append(icon(PIN));
$('close').append(icon(CROSS));

const pending = (check) => check.state === 'searching' || check.state === 'limited';
const itemless = (check) => check.state === 'no_item' || check.state === 'learning' || check.state === 'unlearned';

function same(a, b) {
  const text = (s) => JSON.stringify(s, (key, value) => (key === 'status' ? undefined : value));
  return text(a) === text(b);
}

function active() {
  if (!view) return null;
  return view.checks.find((c) => c.id === view.active) || null;
}

function byId(id) {
  return view ? view.checks.find((c) => c.id === id) || null : null;
}

function picture(image) {
  return coin(typeof image === 'string' && image.startsWith(IMAGE_ORIGIN) ? image : undefined);
}

const WAITS = [
  (n) => tr('Waits {0} s', n),
  (n) => tr('Waits {0} min', n),
  (n) => tr('Waits {0} h', n),
  (n) => tr('Waits {0} d', n),
];

function home() {
  return { transform: 'none', opacity: 1 };
}

function away() {
  const dx = view && view.from_left ? -card.offsetWidth : card.offsetWidth;
  return { transform: 'translateX(' + dx + 'px)', opacity: stillness.matches ? 0 : 1 };
}

// A new view, from the event "price" or the answer of price_view.
function show(next) {
  if (!next || typeof next !== 'object' || !Array.isArray(next.checks)) return;
  const text = JSON.stringify(next);
  if (text === takenText) return;
  takenText = text;
  const before = view;
  view = next;
  const ids = new Set(next.checks.map((c) => c.id));
  for (const memory of [edits, found, sorts, paid, opened, pools, poolTurns]) {
    for (const id of [...memory.keys()]) if (!ids.has(id)) memory.delete(id);
  }
  for (const check of next.checks) {
    const old = before ? before.checks.find((c) => c.id === check.id) : null;
    const copy = edits.get(check.id);
    if (check.search) {
      const rerun = old && !pending(old) && pending(check) && copy && !same(copy, check.search);
      const changed = old && old.search && !same(check.search, old.search) && copy && !same(check.search, copy);
      if (rerun || changed || !copy) {
        edits.set(check.id, structuredClone(check.search));
        if (check.id === shownId) {
          dropRows();
          listing = false;
        }
      }
    } else if (edits.delete(check.id) && check.id === shownId) {
      dropRows();
    }
    if (check.state === 'found' || check.state === 'stack') found.set(check.id, check);
    else if (!pending(check)) found.delete(check.id);
  }
  // A hidden window draws when it shows again, but one told to hide closes
  // its card now.
  if (document.hidden && next.shown !== 'hidden') {
    owed = true;
    clock.stop();
    return;
  }
  draw();
}

function draw() {
  owed = false;
  const before = lastDrawn;
  lastDrawn = view;
  if (view.shown === 'hidden') {
    hide();
    return;
  }
  const turned = Boolean(before && before.from_left !== view.from_left);
  document.body.classList.toggle('from-left', Boolean(view.from_left));
  // The height the card may take is a size change of its own.
  touched = !before || before.max_height !== view.max_height;
  buildRail();
  const check = active();
  if (view.shown !== 'card' || !check) {
    countDown();
    // A rail that stayed as it was needs no new report.
    if (touched || card.classList.contains('open') || !before || before.shown === 'hidden') fold();
    return;
  }
  const open = card.classList.contains('open');
  const fresh = !open || shownId !== check.id;
  const oldId = shownId;
  const oldState = open && !fresh ? drawn.state : null;
  const oldList = open && !fresh && drawn.list === true;
  if (fresh) {
    stopTyping();
    resetList();
  }
  const height = open ? card.offsetHeight : 0;
  buildCard(check, fresh);
  if (check.search) loadPool(check.id);
  countDown();
  if (!open || turned) {
    slideOpen();
    return;
  }
  if (fresh) {
    const order = view.checks.map((c) => c.id);
    const dy = order.indexOf(check.id) > order.indexOf(oldId) ? 14 : -14;
    for (const part of card.children) {
      if (!part.hidden) animate(part, { transform: 'translateY(' + dy + 'px)', opacity: 0 }, home(), 200);
    }
  } else if (oldList && !listing) {
    slideIn(-14);
  } else if (oldState !== check.state) {
    for (const part of [$('summary'), $('sellers')]) animate(part, { opacity: 0.2 }, { opacity: 1 }, 200);
  } else if (!touched) {
    return;
  }
  resize(height);
}

// Opens the card from outside the window, once its size is reported.
async function slideOpen() {
  const mine = ++paint;
  let height = measure();
  // Measuring lays out the card's words, which asks for their fonts: one
  // still loading would size the card for the fallback's narrower words and
  // leave it short, scrolling, once the rows wrap in the real font.
  if (document.fonts.status === 'loading') {
    await document.fonts.ready;
    if (mine !== paint) return;
    height = measure();
  }
  fit(height);
  await new Promise((ok) => requestAnimationFrame(ok));
  if (mine !== paint) return;
  card.classList.add('open');
  animate(card, away(), home(), 240);
}

// The card leaves; the rail stays.
async function fold() {
  stopTyping();
  const mine = ++paint;
  if (card.classList.contains('open')) {
    fit(card.offsetHeight);
    await animate(card, home(), away(), 160);
    if (mine !== paint) return;
  }
  closeCard();
  fit(0);
}

async function hide() {
  clock.stop();
  stopTyping();
  const mine = ++paint;
  if (!card.classList.contains('open') && rail.childElementCount === 0) return;
  if (document.hidden) {
    // The window is gone already: there is no motion to see, and one
    // stalled until the next showing would bring the old card back with it.
    for (const a of [...card.getAnimations(), ...rail.getAnimations()]) a.cancel();
  } else {
    const motion = [animate(rail, { opacity: 1 }, { opacity: 0 }, 160)];
    if (card.classList.contains('open')) motion.push(animate(card, home(), away(), 160));
    await Promise.all(motion);
    if (mine !== paint) return;
  }
  closeCard();
  rail.replaceChildren();
  tiles.clear();
}

function closeCard() {
  card.classList.remove('open');
  card.style.height = '';
  shownId = null;
  dropRows();
  for (const key of Object.keys(drawn)) drawn[key] = '';
}

// The card's natural height, capped at the window's, fixed on the card.
function measure() {
  for (const a of card.getAnimations({ subtree: true })) if (a.effect && a.effect.getKeyframes().some((k) => 'height' in k)) a.finish();
  const scrolled = $('filters').scrollTop;
  const list = $('past').querySelector('.list');
  const listTop = list ? list.scrollTop : 0;
  card.style.height = '';
  const cap = view && view.max_height > 0 ? view.max_height : Infinity;
  const height = Math.min(card.offsetHeight, Math.floor(cap));
  card.style.height = height + 'px';
  $('filters').scrollTop = scrolled;
  if (list) list.scrollTop = listTop;
  return height;
}

async function resize(before) {
  const mine = ++paint;
  const height = measure();
  if (before !== height) animate(card, { height: before + 'px' }, { height: height + 'px' }, 200);
  fit(Math.max(before, height));
  if (height >= before) return;
  await Promise.all(card.getAnimations({ subtree: true }).map((a) => a.finished.catch(() => {})));
  if (mine === paint) fit(height);
}

// Runs a change that adds `nodes` to the card: the card takes its new size
// and each new node grows from nothing to its own height. Settles when the
// nodes have grown.
function reveal(nodes, change) {
  const before = card.offsetHeight;
  change();
  resize(before);
  const grown = nodes.filter((node) => node.isConnected).map((node) => {
    const height = node.offsetHeight;
    node.classList.add('growing');
    return animate(node, { height: '0px', opacity: 0 }, { height: height + 'px', opacity: 1 }, 200).then(() => node.classList.remove('growing'));
  });
  return Promise.all(grown);
}

// Tells the backend which parts of the window are drawn, so that the rest
// lets clicks through to the game.
function fit(height) {
  const areas = [];
  for (const tile of rail.children) {
    areas.push([rail.offsetLeft, tile.offsetTop, tile.offsetWidth, tile.offsetHeight]);
  }
  if (height > 0) areas.push([card.offsetLeft, 0, card.offsetWidth, height]);
  invoke('price_fit', { areas }).catch(() => {});
}

// --- Rail ---

function tileCost(check) {
  if (check.state === 'limited') return el('span', { class: 'cost warn' }, waitWords(Searches.secondsLeft(check.until), WAITS));
  if (check.state === 'stack') {
    const price = paidIn(check);
    if (!price) return el('span', { class: 'cost quiet' });
    const shown = money({ amount: price.whole, currency: price.currency }, check.currencies);
    return el('span', { class: 'cost' }, picture(shown.image), shown.text);
  }
  if (check.state === 'found') {
    if (!check.estimate) return el('span', { class: 'cost quiet' }, tr('No price'));
    const shown = money(check.estimate.price, check.currencies);
    return el('span', { class: 'cost' }, picture(shown.image), shown.text);
  }
  const text = TILE_TEXT[check.state];
  return el('span', { class: 'cost quiet' }, text ? tr(text) : '');
}

function costKey(check) {
  if (check.state === 'limited') return 'limited';
  if (check.state === 'stack') return JSON.stringify([paidIn(check), check.currencies]);
  if (check.state === 'found') return JSON.stringify([check.estimate, check.currencies]);
  return check.state;
}

function makeTile(id) {
  const open = el('button', {
    type: 'button',
    class: 'open',
    onclick: () => (listing && shownId === id ? showList(false) : invoke('price_open', { id }).catch(() => {})),
  });
  const pin = el('button', {
    type: 'button',
    class: 'icon pin',
    onclick: () => invoke('price_pin', { id, pinned: pin.getAttribute('aria-pressed') !== 'true' }).catch(() => {}),
  });
  pin.append(icon(PIN));
  const name = el('span', { class: 'name cut' });
  open.append(name);
  const node = el('div', { class: 'tile', role: 'listitem' }, open, pin);
  return { node, open, pin, name, cost: null, costKey: null };
}

function buildRail() {
  const titled = view.checks.filter((c) => c.title);
  const wanted = titled.length >= 2 || view.shown === 'rail' || titled.some((c) => c.pinned) ? titled : [];
  const tops = new Map([...tiles].map(([id, t]) => [id, t.node.offsetTop]));
  const keep = new Set(wanted.map((c) => c.id));
  for (const [id, tile] of [...tiles]) {
    if (!keep.has(id)) {
      tile.node.remove();
      touched = true;
      tiles.delete(id);
    }
  }
  const added = [];
  wanted.forEach((check, place) => {
    let tile = tiles.get(check.id);
    if (!tile) {
      tile = makeTile(check.id);
      tiles.set(check.id, tile);
      added.push(tile.node);
      touched = true;
    }
    if (rail.children[place] !== tile.node) {
      rail.insertBefore(tile.node, rail.children[place] || null);
      touched = true;
    }
    drawTile(tile, check);
  });
  const dx = view.from_left ? -24 : 24;
  for (const [id, tile] of tiles) {
    if (added.includes(tile.node)) {
      animate(tile.node, { transform: 'translateX(' + dx + 'px)', opacity: 0 }, home(), 200);
    } else if (tops.get(id) !== tile.node.offsetTop) {
      animate(tile.node, { transform: 'translateY(' + (tops.get(id) - tile.node.offsetTop) + 'px)' }, { transform: 'none' }, 200);
    }
  }
  rail.classList.toggle('tight', view.max_height > 0 && rail.offsetHeight > view.max_height);
}

function drawTile(tile, check) {
  const title = check.title;
  setText(tile.name, title.name || title.base || '');
  setAttr(tile.name, 'class', 'name cut ' + title.rarity);
  const now = view.shown === 'card' && check.id === view.active;
  tile.node.classList.toggle('now', now);
  if (now) setAttr(tile.open, 'aria-current', 'true');
  else if (tile.open.hasAttribute('aria-current')) tile.open.removeAttribute('aria-current');
  if (now && check.pinned) setAttr(tile.open, 'data-tip', tr('Fold this card'));
  else if (tile.open.hasAttribute('data-tip')) tile.open.removeAttribute('data-tip');
  setAttr(tile.pin, 'aria-pressed', check.pinned);
  const pinText = check.pinned ? tr('Unpin') : tr('Pin');
  setAttr(tile.pin, 'aria-label', pinText);
  setAttr(tile.pin, 'data-tip', pinText);
  setShown(tile.pin, check.pinned || view.can_pin);
  const key = costKey(check);
  if (key !== tile.costKey) {
    const cost = tileCost(check);
    const existing = tile.cost !== null;
    if (tile.cost) tile.cost.replaceWith(cost);
    else tile.open.append(cost);
    tile.cost = cost;
    tile.costKey = key;
    touched = true;
    if (existing) animate(cost, { opacity: 0 }, { opacity: 1 }, 180);
  }
}

// --- Card ---

function buildCard(check, fresh) {
  shownId = check.id;
  drawn.state = check.state;
  buildTitle(check);
  buildSummary(check);
  buildMods(check);
  buildFit(check);
  if (fresh) $('filters').scrollTop = 0;
  if (fresh || rowsFor !== check.id) buildFilters(check);
  else rows.forEach((r) => r.refresh());
  buildSellers(check);
  showRibbon();
  buildPast(check);
  drawn.list = listing;
  const key = JSON.stringify([edits.has(check.id), pending(check), itemless(check), listing]);
  if (key !== drawn.actions) {
    drawn.actions = key;
    touched = true;
    setShown($('again'), edits.has(check.id));
    $('again').disabled = pending(check);
    setShown($('actions'), !itemless(check) && !listing);
    card.classList.toggle('bare', itemless(check));
    card.classList.toggle('listing', listing);
  }
}

function buildTitle(check) {
  const title = check.title;
  const key = JSON.stringify([check.id, title, check.pinned, view.can_pin, listing, itemless(check)]);
  if (key === drawn.title) return;
  drawn.title = key;
  touched = true;
  const rarity = title && !listing ? title.rarity : '';
  const lines = listing ? [tr('Your searches')] : title ? [title.name, title.base].filter((t) => t) : [tr('Price check')];
  $('names').replaceChildren(...lines.map((t) => el('div', { class: 'cut' }, t)));
  setAttr($('title'), 'class', rarity);
  setAttr($('names'), 'class', rarity);
  const pin = $('pin');
  setShown(pin, Boolean(title) && !listing);
  setAttr(pin, 'aria-pressed', check.pinned);
  const locked = !check.pinned && !view.can_pin;
  setAttr(pin, 'aria-disabled', locked);
  const tip = check.pinned ? tr('Unpin') : locked ? tr('Unpin another one first') : tr('Keep this open');
  setAttr(pin, 'aria-label', tip);
  setAttr(pin, 'data-tip', tip);
  titleTools(check);
}

// The currency a stack is shown in: the player's choice, else the first.
function paidIn(check) {
  const prices = check.prices || [];
  return prices.find((p) => p.currency === paid.get(check.id)) || prices[0] || null;
}

function priceLine(price, currencies) {
  const shown = money(price, currencies);
  return el('div', { class: 'price' }, picture(shown.image), el('span', {}, shown.text));
}

function buildSummary(check) {
  const result = found.get(check.id);
  const stack = result && result.state === 'stack' ? paidIn(result) : null;
  const key = JSON.stringify([check.id, check.state, check.lacking === true, result || null, stack, view.shortcut, hasPast()]);
  if (key === drawn.summary) return;
  drawn.summary = key;
  touched = true;
  const summary = $('summary');
  summary.classList.toggle('old', Boolean(result) && pending(check));
  const line = el('p', { class: 'line' });
  if (result) {
    let text;
    let price;
    if (result.state === 'stack') {
      price = stack ? priceLine({ amount: stack.whole, currency: stack.currency }, result.currencies) : el('div', { class: 'price' });
      const each = stack ? money({ amount: stack.each, currency: stack.currency }, result.currencies).text : '';
      const size = result.count > 1 ? tr('Stack of {0}, {1} each', result.count, each) : tr('For one');
      const sellers = stack ? stack.sellers : 0;
      const sample = stack ? stack.sample : 0;
      text = size + ', ' + (sellers > sample ? tr('middle of the {0} cheapest', sample) : tr('{0} listed', sellers));
    } else {
      const estimate = result.estimate;
      price = estimate ? priceLine(estimate.price, result.currencies) : el('div', { class: 'price' }, tr('No prices shown'));
      const total = result.total >= 10000 ? tr('Over 10,000') : Number(result.total).toLocaleString(LOCALE);
      text = tr('{0} listed', total);
      if (estimate && estimate.sample > 1) {
        text += ', ' + (estimate.sample >= result.total ? tr('middle price') : tr('middle of the {0} cheapest', estimate.sample));
      }
    }
    if (check.state === 'searching') text = tr('Searching again');
    if (check.state === 'limited') line.classList.add('warn');
    line.textContent = text;
    summary.replaceChildren(price, line);
    return;
  }
  const [title, said] = MESSAGES[check.state === 'unlearned' && check.lacking === true ? 'lacking' : check.state] || ['', ''];
  const head = el('h2', { class: WARNED.has(check.state) ? 'warn' : '' }, tr(title));
  if (said === null) {
    summary.replaceChildren(head, el('div', { class: 'bar' }));
    return;
  }
  if (check.state === 'refused') line.textContent = told(check.message);
  else if (check.state === 'no_item' && hasPast()) line.textContent = tr(PICK_PAST, view.shortcut);
  else if (said) line.textContent = tr(said, view.shortcut);
  if (check.state === 'limited') line.classList.add('warn');
  line.classList.toggle('muted', !line.classList.contains('warn'));
  summary.replaceChildren(head, line);
}

// A command of the card that failed: its text takes the summary's line.
function refused(id, error) {
  if (shownId !== id || !card.classList.contains('open')) return;
  const line = $('summary').querySelector('.line');
  if (!line) return;
  line.className = 'line warn';
  line.textContent = told(error);
}

// --- Countdown ---

function countDown() {
  clock.stop();
  if (!view || view.shown === 'hidden' || document.hidden) return;
  const limited = view.checks.filter((c) => c.state === 'limited');
  if (limited.length === 0) return;
  const tick = () => {
    for (const check of limited) {
      const tile = tiles.get(check.id);
      if (tile && tile.cost) setText(tile.cost, waitWords(Searches.secondsLeft(check.until), WAITS));
      if (check.id === shownId && card.classList.contains('open')) {
        const line = $('summary').querySelector('.line');
        if (line) setText(line, waitWords(Searches.secondsLeft(check.until), SEARCHES_AGAIN));
      }
    }
  };
  tick();
  clock.start(tick);
}

// --- Filters ---

// Fact values shown with a percent sign.
const PERCENT = new Set(['crit', 'quality', 'block']);
const PLUS = 'M10 4v12M4 10h12';
// Room between the tier segments of a track, in pixels.
const GAP = 3;

const opened = new Map();
const pools = new Map();
// The filter rows of the card, and the check they were built for.
let rows = [];
let rowsFor = null;
// Redraws the hits of the open finder, or null.
let listAgain = null;
// Held while a finder gives way to the rows it added.
let swapping = false;
// Counts the finder's searches: an answer to an older one is dropped.
let finderTurn = 0;
// Counts price_mods calls per check: only the newest answer is kept.
const poolTurns = new Map();

const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const neg = (v) => (isNumber(v) ? -v : null);
const sameIds = (a, b) => Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((id, i) => id === b[i]);

function groupsOf(id) {
  if (!opened.has(id)) opened.set(id, new Set());
  return opened.get(id);
}

function setStyle(node, name, value) {
  if (node.style.getPropertyValue(name) !== value) node.style.setProperty(name, value);
}

// The rows go, and with them the finder and its pending search.
function dropRows() {
  rows = [];
  rowsFor = null;
  listAgain = null;
  finderTurn++;
}

// Puts `node` in sight inside the filters area: its top at the area's top
// when it is taller than the area.
function bringIntoView(node) {
  const area = $('filters');
  const box = area.getBoundingClientRect();
  const at = node.getBoundingClientRect();
  const behavior = stillness.matches ? 'auto' : 'smooth';
  if (at.height > box.height || at.top < box.top) {
    area.scrollTo({ top: area.scrollTop + at.top - box.top, behavior });
  } else if (at.bottom > box.bottom) {
    area.scrollTo({ top: area.scrollTop + at.bottom - box.bottom, behavior });
  }
}

function buildFilters(check) {
  const area = $('filters');
  dropRows();
  rowsFor = check.id;
  touched = true;
  const search = edits.get(check.id);
  if (!search) {
    area.replaceChildren();
    return;
  }
  const groups = groupsOf(check.id);
  const parts = [];
  if (search.category) parts.push(either(search));

  const facts = el('div', { class: 'facts' });
  const chips = el('div', { class: 'chips' });
  const entries = (search.facts || []).map((fact) => ({ id: fact.id, filter: fact }));
  if (search.corrupted) entries.push({ id: 'corrupted', filter: search.corrupted });
  entries.forEach((entry, place) => {
    if (entry.filter.enabled || groups.has(entry.id)) {
      facts.append(addRow(check, entry, place));
      return;
    }
    const chip = el(
      'button',
      { type: 'button', class: 'chip' },
      el('span', { class: 'mark', 'aria-hidden': 'true' }),
      el('span', {}, entry.id === 'corrupted' ? tr(entry.filter.value ? 'Corrupted' : 'Not corrupted') : factText(entry.filter)),
    );
    chip.addEventListener('click', () => {
      groups.add(entry.id);
      entry.filter.enabled = true;
      const row = addRow(check, entry, place);
      const after = [...facts.children].find((r) => Number(r.dataset.place) > place) || null;
      reveal([row], () => {
        facts.insertBefore(row, after);
        chip.remove();
      });
    });
    chips.append(chip);
  });
  parts.push(facts, chips);

  const stats = el('div', { class: 'stats' });
  const under = [];
  const folded = [];
  const waystone = Array.isArray(check.waystone);
  (search.stats || []).forEach((stat, i) => {
    const aside = stat.minor || waystone;
    if (aside && !stat.enabled && !groups.has('minor')) folded.push(i);
    else if (aside) under.push(i);
    else stats.append(addRow(check, { filter: stat, index: i }, i));
  });
  for (const i of under) stats.append(addRow(check, { filter: search.stats[i], index: i }, i));
  parts.push(stats);
  if (folded.length) {
    const text = waystone
      ? tr('Search with its {0} mods', folded.length)
      : folded.length === 1
        ? tr('Show 1 mod already counted above')
        : tr('Show {0} mods already counted above', folded.length);
    const more = el('button', { type: 'button', class: 'more quiet' }, text);
    more.addEventListener('click', () => {
      groups.add('minor');
      const grown = folded.map((i) => addRow(check, { filter: search.stats[i], index: i }, i));
      reveal(grown, () => {
        stats.append(...grown);
        more.remove();
      });
    });
    parts.push(more);
  }
  const unmatched = (search.unmatched || []).filter((line) => typeof line === 'string');
  if (unmatched.length) parts.push(el('p', { class: 'unmatched' }, tr('Not on the trade site: {0}', unmatched.join(', '))));
  parts.push(adder(check, stats));
  area.replaceChildren(...parts);
}

// Builds the row of a fact, the corrupted flag or a stat filter and keeps
// it in `rows`.
function addRow(check, entry, place) {
  const row = filterRow(check, entry);
  row.node.dataset.place = place;
  rows.push(row);
  return row.node;
}

function factText(fact) {
  return tr(String(fact.text)) + ' ' + number(fact.value) + (PERCENT.has(fact.id) ? '%' : '');
}

function either(search) {
  const category = search.category;
  const halves = [
    el('button', { type: 'button' }, tr('Any {0}', tr(String(category.name)))),
    el('button', { type: 'button' }, String(search.base || '')),
  ];
  const box = el('div', { class: 'either' }, ...halves);
  const mark = () => {
    box.classList.toggle('second', !category.any);
    halves.forEach((b, i) => setAttr(b, 'aria-pressed', (i === 0) === Boolean(category.any)));
  };
  halves.forEach((b, i) =>
    b.addEventListener('click', () => {
      category.any = i === 0;
      mark();
    }),
  );
  mark();
  return el('div', { class: 'choice', role: 'group', 'aria-label': tr('Search for') }, el('span', { class: 'muted' }, tr('Search for')), box);
}

function filterRow(check, entry) {
  const filter = entry.filter;
  const stat = entry.index !== undefined;
  const corrupted = entry.id === 'corrupted';
  const text = stat ? el('span', { class: 'text mod' }, String(filter.text)) : el('span', { class: 'text' }, corrupted ? tr('Corrupted') : factText(filter));
  const tag = stat ? statTag(filter) : filter.scaled ? el('span', { class: 'tag' }, tr('at 20% quality')) : null;
  const mark = el('span', { class: 'mark', 'aria-hidden': 'true' });
  const toggle = el('button', { type: 'button', class: 'toggle' }, mark, text, tag);
  const node = el('div', { class: 'filter' }, toggle);
  const parts = [];
  let control = null;
  if (corrupted) {
    control = el('button', { type: 'button', class: 'btn flag', 'aria-label': tr('Corrupted or not') });
    control.addEventListener('click', () => {
      filter.value = !filter.value;
      filter.enabled = true;
      refresh();
    });
    node.append(el('div', { class: 'limits' }, control));
  } else if (isNumber(filter.value) || String(filter.text).includes('#')) {
    const boxes = [limitBox(filter, 'min', () => refresh()), limitBox(filter, 'max', () => refresh())];
    parts.push(...boxes);
    node.append(el('div', { class: 'limits' }, ...boxes.map((b) => b.node)));
  }
  const track = stat && parts.length ? rollLine(check, entry, () => refresh()) : null;
  if (track) node.append(track.node);
  toggle.addEventListener('click', () => {
    filter.enabled = !filter.enabled;
    refresh();
  });
  function refresh() {
    const on = Boolean(filter.enabled);
    node.classList.toggle('off', !on);
    setAttr(toggle, 'aria-pressed', on);
    mark.classList.toggle('on', on);
    if (control) setText(control, filter.value ? tr('Yes') : tr('No'));
    for (const box of parts) box.draw();
    if (track) track.draw();
  }
  refresh();
  const focus = () => (parts.length ? parts[0].node : control || toggle).focus();
  return { node, refresh, focus };
}

function statTag(filter) {
  if (isNumber(filter.tier)) return el('span', { class: filter.tier === 1 ? 'tag top' : 'tag' }, 'T' + filter.tier);
  if (filter.kind === 'pseudo' || filter.kind === 'explicit' || !KINDS[filter.kind]) return null;
  return el('span', { class: 'tag' }, tr(KINDS[filter.kind]));
}

// The box of one limit; `end` is "min" or "max" as the player reads it. A
// lower filter keeps its limits sign-turned, so its "min" box is its max.
function limitBox(filter, end, changed) {
  const key = filter.lower ? (end === 'min' ? 'max' : 'min') : end;
  const shown = () => (filter.lower ? neg(filter[key]) : filter[key]);
  const box = el('input', {
    type: 'text',
    inputmode: 'decimal',
    maxlength: 7,
    placeholder: tr(end),
    'aria-label': end === 'min' ? tr('Lowest') : tr('Highest'),
  });
  const draw = () => {
    if (document.activeElement === box) return;
    const v = shown();
    const text = isNumber(v) ? number(v) : '';
    if (box.value !== text) box.value = text;
  };
  box.addEventListener('input', () => {
    const typed = box.value.trim().replace(',', '.');
    let v = null;
    if (typed !== '') {
      v = Number(typed);
      if (!Number.isFinite(v)) return;
    }
    filter[key] = filter.lower ? neg(v) : v;
    filter.enabled = true;
    changed();
  });
  box.addEventListener('focus', () => box.select());
  box.addEventListener('blur', () => setTimeout(draw, 0));
  box.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      searchAgain();
      box.blur();
    } else if (e.key === 'Escape') {
      box.blur();
    }
  });
  return { node: box, draw };
}

// The tiers of a stat filter from the check's mod pool: the tiers, best
// first, and the index of the item's own tier (or null). None without a
// ready pool or a matching stat.
function tiersOf(check, filter) {
  const pool = pools.get(check.id);
  if (!pool || pool.state !== 'ready') return null;
  if (isNumber(filter.value)) {
    const own = (pool.owned || []).find((o) => sameIds(o.ids, filter.ids));
    if (!own || !Array.isArray(own.tiers) || own.tiers.length === 0) return null;
    return { tiers: own.tiers, own: isNumber(own.tier) ? own.tier : null };
  }
  const mods = [...(pool.mods || [])].sort((a, b) => a.stats.length - b.stats.length);
  for (const mod of mods) {
    for (const stat of mod.stats) {
      if (stat.tiers.length && Boolean(stat.lower) === Boolean(filter.lower) && sameIds(stat.ids, filter.ids)) {
        return { tiers: stat.tiers, own: null };
      }
    }
  }
  return null;
}

// The track's scale split into one equal part per tier, the worst on the
// left. Values are taken as d × value, so better is always higher.
function ladder(tiers, lower) {
  const d = lower ? -1 : 1;
  const n = tiers.length;
  const segments = [];
  let top = -Infinity;
  for (let k = n - 1; k >= 0; k--) {
    const ends = [d * tiers[k].low, d * tiers[k].high].sort((x, y) => x - y);
    const [a, b] = ends;
    segments.push({ start: Math.max(a, Math.min(top, b)), end: b, low: a, tier: tiers[k] });
    top = Math.max(top, b);
  }
  const place = (v, fill = 0) => {
    const w = d * v;
    for (let i = 0; i < n; i++) {
      const s = segments[i];
      if (s.end >= w) {
        const share = s.end === s.start ? fill : clamp((w - s.start) / (s.end - s.start), 0, 1);
        return (i + share) / n;
      }
    }
    return 1;
  };
  const value = (x) => {
    const i = Math.min(n - 1, Math.floor(x * n));
    const s = segments[i];
    return d * (s.start + (s.end - s.start) * (x * n - i));
  };
  const tierOf = (v) => {
    const w = d * v;
    const i = segments.findIndex((s) => s.end >= w);
    return i < 0 ? 1 : n - i;
  };
  // The item's own value in its tier's segment, from that tier's own low end.
  const ownPlace = (v, tier) => {
    const i = n - 1 - tier;
    const s = segments[i];
    if (!s) return null;
    const share = s.end === s.low ? 0.5 : clamp((d * v - s.low) / (s.end - s.low), 0, 1);
    return (i + share) / n;
  };
  return { n, segments, place, value, tierOf, ownPlace };
}

// A seller's value as the track reads it: a lower filter whose own value
// is not positive counts its sellers' values as minus their size.
function sellerRoll(filter, v) {
  return filter.lower && !(filter.value > 0) ? -Math.abs(v) : v;
}

// Where a stat filter's track lies: its span, drag step and tiers, or null
// when the span stays a point.
function trackScale(check, filter, index) {
  const result = found.get(check.id);
  const marks = [];
  for (const listing of (result && result.listings) || []) {
    const v = (listing.stat_rolls || [])[index];
    if (isNumber(v) && !marks.includes(sellerRoll(filter, v))) marks.push(sellerRoll(filter, v));
  }
  const tiers = tiersOf(check, filter);
  const values = [...(Array.isArray(filter.range) ? filter.range : []), filter.value, filter.min, filter.max, ...marks];
  if (tiers) for (const t of tiers.tiers) values.push(t.low, t.high);
  const known = values.filter(isNumber);
  if (known.length === 0) return null;
  let lo = Math.min(...known);
  let hi = Math.max(...known);
  const step = known.every(Number.isInteger) ? 1 : known.every((v) => Math.abs(v) < 2.3) ? 0.01 : 0.1;
  if (lo === hi) {
    lo -= Math.abs(lo) / 2;
    hi += Math.abs(hi) / 2;
  }
  if (lo === hi) return null;
  return { lo, hi, step, marks, tiers, steps: tiers ? ladder(tiers.tiers, filter.lower) : null };
}

// The track of a numeric stat filter, with the diamond that sets its lower
// limit (the max of a lower filter).
function rollLine(check, entry, changed) {
  const filter = entry.filter;
  const key = filter.lower ? 'max' : 'min';
  const other = filter.lower ? 'min' : 'max';
  const line = el('div', { class: 'line' });
  const reach = el('div', { class: 'reach' });
  const own = el('div', { class: 'own' });
  const diamond = el('div', { class: 'diamond', role: 'slider', tabindex: 0, 'aria-label': String(filter.text) });
  const node = el('div', { class: 'track' }, line, reach, own, diamond);
  let scale = null;
  let drawnKey = '';
  let ticks = [];

  // A place (0 … 1) on the track as a CSS length, with the gaps of tiers.
  const at = (x) => {
    const n = scale.steps ? scale.steps.n : 1;
    if (n === 1) return (x * 100).toFixed(3) + '%';
    const i = Math.min(n - 1, Math.floor(x * n));
    const share = x * n - i;
    return 'calc((100% - ' + GAP * (n - 1) + 'px) / ' + n + ' * ' + (i + share).toFixed(5) + ' + ' + GAP * i + 'px)';
  };
  const place = (v) => (scale.steps ? scale.steps.place(v) : clamp((v - scale.lo) / (scale.hi - scale.lo), 0, 1));
  const worst = () => (filter.lower ? scale.hi : scale.lo);
  const limit = () => (isNumber(filter[key]) ? filter[key] : worst());
  const reversed = () => Boolean(filter.lower && scale.steps);

  const set = (v) => {
    const rounded = Math.round(v / scale.step) * scale.step;
    filter[key] = Number(clamp(rounded, scale.lo, scale.hi).toFixed(2));
    filter.enabled = true;
    changed();
  };
  // A pointer's place on the track, from 0 to 1.
  const fromPointer = (e) => {
    const box = line.getBoundingClientRect();
    if (box.width <= 0) return null;
    const px = clamp(e.clientX - box.left, 0, box.width);
    const n = scale.steps ? scale.steps.n : 1;
    if (n === 1) return px / box.width;
    const width = (box.width - GAP * (n - 1)) / n;
    const i = Math.min(n - 1, Math.floor(px / (width + GAP)));
    return (i + clamp((px - i * (width + GAP)) / width, 0, 1)) / n;
  };
  dragLevel(
    node,
    (e) => (scale ? fromPointer(e) : null),
    (x) => {
      node.classList.add('held');
      set(scale.steps ? scale.steps.value(x) : scale.lo + x * (scale.hi - scale.lo));
    },
    () => node.classList.remove('held'),
  );
  diamond.addEventListener('keydown', (e) => {
    if (!scale) return;
    const turn = reversed() ? -1 : 1;
    const moves = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1, PageUp: 10, PageDown: -10 };
    let v;
    if (e.key in moves) v = limit() + moves[e.key] * turn;
    else if (e.key === 'Home') v = reversed() ? scale.hi : scale.lo;
    else if (e.key === 'End') v = reversed() ? scale.lo : scale.hi;
    else return;
    e.preventDefault();
    set(v);
  });

  function drawSegments() {
    const steps = scale.steps;
    line.replaceChildren();
    line.classList.toggle('tiers', Boolean(steps));
    if (!steps) return;
    steps.segments.forEach((s, i) => {
      const tier = s.tier;
      const tip = ['T' + (steps.n - i), String(tier.roll), lower(tr('Item level {0}', tier.level))].join(', ');
      line.append(el('div', { class: 'segment', 'data-tip': tip }, el('div', { class: 'fill' })));
    });
  }

  function drawTicks() {
    for (const t of ticks) t.remove();
    ticks = scale.marks.map((v) => {
      const tick = el('div', { class: 'tick' });
      tick.style.left = at(place(v));
      node.insertBefore(tick, own);
      animate(tick, { opacity: 0 }, { opacity: 1 }, 200);
      return tick;
    });
  }

  function draw() {
    const before = scale !== null;
    scale = trackScale(check, filter, entry.index);
    setShown(node, scale !== null);
    if (before !== (scale !== null)) touched = true;
    if (!scale) return;
    const steps = scale.steps;
    const keyNow = JSON.stringify([scale.lo, scale.hi, scale.marks, scale.tiers]);
    if (keyNow !== drawnKey) {
      drawnKey = keyNow;
      drawSegments();
      drawTicks();
    }
    let mine = null;
    if (isNumber(filter.value)) {
      mine = steps && scale.tiers.own !== null ? steps.ownPlace(filter.value, scale.tiers.own) : place(filter.value);
    }
    setShown(own, mine !== null);
    if (mine !== null) setStyle(own, 'left', at(mine));
    const x = place(limit());
    setStyle(diamond, 'left', at(x));
    let from = x;
    let to = isNumber(filter[other]) ? place(filter[other]) : 1;
    if (filter.lower && !steps) {
      from = isNumber(filter.min) ? place(filter.min) : 0;
      to = x;
    }
    if (to < from) [from, to] = [to, from];
    if (steps) {
      // Each tier's segment fills its own share of the reached part.
      [...line.children].forEach((segment, i) => {
        const a = clamp(from * steps.n - i, 0, 1);
        const b = clamp(to * steps.n - i, 0, 1);
        setStyle(segment.firstChild, 'left', (a * 100).toFixed(3) + '%');
        setStyle(segment.firstChild, 'width', ((b - a) * 100).toFixed(3) + '%');
      });
    } else {
      setStyle(reach, 'left', at(from));
      setStyle(reach, 'width', 'calc(' + at(to) + ' - ' + at(from) + ')');
    }
    setAttr(diamond, 'aria-valuemin', scale.lo);
    setAttr(diamond, 'aria-valuemax', scale.hi);
    setAttr(diamond, 'aria-valuenow', limit());
    const size = number(Math.abs(limit()));
    setAttr(diamond, 'aria-valuetext', steps ? tr('{0}, tier {1}', size, steps.tierOf(limit())) : number(limit()));
  }
  return { node, draw };
}

// Asks for the mod pool of a check, unless a settled one is kept; `again`
// asks whatever is kept.
async function loadPool(id, again) {
  const kept = pools.get(id);
  if (!again && kept && kept.state !== 'loading' && kept.state !== 'failed') return;
  const turn = (poolTurns.get(id) || 0) + 1;
  poolTurns.set(id, turn);
  let answer = null;
  try {
    answer = await invoke('price_mods', { id });
  } catch (_) {
    answer = null;
  }
  if (poolTurns.get(id) !== turn || !byId(id) || !answer || typeof answer !== 'object' || typeof answer.state !== 'string') return;
  pools.set(id, answer);
  // A hidden window draws the rows when it shows again.
  if (id !== shownId || rowsFor !== id || document.hidden) return;
  const refresh = () => rows.forEach((r) => r.refresh());
  if (card.classList.contains('open')) reveal([], refresh);
  else refresh();
  if (listAgain) listAgain();
}

listen('mods', () => {
  const check = byId(shownId);
  if (check && check.search) loadPool(check.id, true);
});

// The hits of the finder for the typed text: the pool's mods that fit,
// then the trade site's stats that they do not cover.
function finderHits(check, text, answered) {
  const search = edits.get(check.id);
  const words = text.toLowerCase().split(/\s+/).filter(Boolean);
  const pool = pools.get(check.id);
  const mods = pool && pool.state === 'ready' && Array.isArray(pool.mods) ? pool.mods : [];
  const on = (stat) => search.stats.some((f) => f.enabled && f.ids.some((id) => stat.ids.includes(id)));
  const fits = mods.filter((mod) => {
    const within = (mod.name + ' ' + mod.stats.map((s) => s.text).join(' ')).toLowerCase();
    return words.every((w) => within.includes(w)) && !mod.stats.every(on);
  });
  const taken = new Set(fits.flatMap((m) => m.stats.flatMap((s) => s.ids)));
  const hit = (mod) => ({ name: mod.name, best: mod.best, kind: 'explicit', stats: mod.stats });
  const others = (answered || [])
    .filter((s) => s && typeof s.id === 'string' && !taken.has(s.id))
    .map((s) => ({
      name: s.text,
      kind: s.kind,
      stats: [{ ids: [s.id, ...(Array.isArray(s.also) ? s.also : [])], text: s.text, lower: false }],
    }));
  return {
    words,
    titled: Array.isArray(pool && pool.mods),
    groups: [
      ['Prefixes', fits.filter((m) => m.affix === 'prefix').map(hit)],
      ['Suffixes', fits.filter((m) => m.affix === 'suffix').map(hit)],
      ['Other filters', others],
    ].filter(([, hits]) => hits.length),
  };
}

// "Add a filter": the button, and the finder that takes its place.
function adder(check, stats) {
  const holder = el('div', { class: 'adder' });
  const button = el('button', { type: 'button', class: 'more' }, icon(PLUS), tr('Add a filter'));
  holder.append(button);
  button.addEventListener('click', () => openFinder(check, stats, holder, button));
  return holder;
}

function openFinder(check, stats, holder, button) {
  const box = el('input', {
    type: 'text',
    class: 'find',
    maxlength: 60,
    placeholder: tr('Type a mod, like attack speed'),
    'aria-label': tr('Add a filter'),
    role: 'combobox',
    'aria-expanded': 'true',
  });
  const note = el('p', { class: 'note' });
  const list = el('div', { class: 'hits', role: 'listbox' });
  const finder = el('div', { class: 'finder' }, box, note, list);
  let answer = null;
  let hits = [];
  let chosen = 0;
  let open = true;

  const select = (i) => {
    chosen = i;
    list.querySelectorAll('.hit').forEach((h, k) => setAttr(h, 'aria-selected', k === i));
    // Only the list scrolls: the card around it stays where it is.
    const node = list.querySelectorAll('.hit')[i];
    if (!node) return;
    const top = node.offsetTop;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + node.offsetHeight > list.scrollTop + list.clientHeight) list.scrollTop = top + node.offsetHeight - list.clientHeight;
  };
  const drawNote = () => {
    const pool = pools.get(check.id);
    const state = pool ? pool.state : null;
    note.className = 'note';
    if (state === 'failed') {
      const again = el('button', { type: 'button', class: 'btn' }, tr('Try again'));
      again.addEventListener('pointerdown', (e) => e.preventDefault());
      again.addEventListener('click', () => {
        pools.set(check.id, { state: 'loading' });
        invoke('price_mods_again').catch(() => {});
        drawNote();
      });
      note.classList.add('warn');
      note.replaceChildren(el('span', {}, tr("Can't load this item's mods, so all mods are shown.")), again);
    } else if (state === 'loading') {
      note.classList.add('muted');
      note.replaceChildren(tr("Loading this item's mods"));
    } else {
      note.replaceChildren();
    }
    setShown(note, state === 'failed' || state === 'loading');
  };
  const drawHits = () => {
    drawNote();
    const made = finderHits(check, box.value, answer);
    hits = made.groups.flatMap(([, h]) => h);
    const nodes = [];
    let at = 0;
    for (const [name, group] of made.groups) {
      if (made.titled) {
        nodes.push(el('h4', {}, el('span', {}, tr(name)), group[0].best ? el('span', {}, tr('Best roll')) : null));
      }
      for (const h of group) {
        const i = at++;
        let aside = null;
        if (h.best !== undefined) aside = el('span', { class: 'best' }, String(h.best));
        else if (KINDS[h.kind]) aside = el('span', { class: 'kind' }, tr(KINDS[h.kind]));
        const node = el('div', { class: 'hit', role: 'option', 'aria-selected': 'false' }, el('span', { class: 'name' }, String(h.name)), aside);
        node.addEventListener('pointerdown', (e) => e.preventDefault());
        node.addEventListener('pointermove', () => chosen !== i && select(i));
        node.addEventListener('click', () => choose(h));
        nodes.push(node);
      }
    }
    if (made.words.length && hits.length === 0) nodes.push(el('p', { class: 'none muted' }, tr('No filter like that')));
    list.replaceChildren(...nodes);
    setShown(list, nodes.length > 0);
    select(0);
  };
  const again = () => {
    const before = card.offsetHeight;
    drawHits();
    resize(before);
  };

  const close = () => {
    if (!open) return;
    open = false;
    if (listAgain === again) listAgain = null;
    reveal([button], () => finder.replaceWith(button));
  };

  const choose = (h) => {
    const search = edits.get(check.id);
    let switched = false;
    const added = [];
    for (const stat of h.stats) {
      const existing = search.stats.find((f) => f.ids.some((id) => stat.ids.includes(id)));
      if (existing) {
        existing.enabled = true;
        switched = true;
        continue;
      }
      search.stats.push({
        ids: [...stat.ids],
        text: stat.text,
        kind: h.kind,
        tier: null,
        value: null,
        range: null,
        min: null,
        max: null,
        enabled: true,
        minor: false,
        lower: Boolean(stat.lower),
      });
      added.push(search.stats.length - 1);
    }
    swapping = true;
    open = false;
    if (listAgain === again) listAgain = null;
    if (switched) {
      const before = card.offsetHeight;
      buildFilters(check);
      resize(before);
    } else {
      const first = rows.length;
      const grown = added.map((i) => addRow(check, { filter: search.stats[i], index: i }, i));
      reveal([...grown, button], () => {
        stats.append(...grown);
        finder.replaceWith(button);
      }).then(() => {
        if (rows[first] && rows[first].node.isConnected) bringIntoView(rows[first].node);
      });
      if (rows[first]) rows[first].focus();
    }
    setTimeout(() => {
      swapping = false;
      settleTyping();
    }, 0);
  };

  box.addEventListener('input', async () => {
    const turn = ++finderTurn;
    let answered = null;
    if (box.value.trim() !== '') {
      try {
        answered = await invoke('price_stats', { text: box.value });
      } catch (_) {
        answered = null;
      }
    }
    if (turn !== finderTurn || !open) return;
    answer = Array.isArray(answered) ? answered : null;
    const before = card.offsetHeight;
    drawHits();
    resize(before);
    bringIntoView(finder);
  });
  box.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (hits.length) select((chosen + (e.key === 'ArrowDown' ? 1 : hits.length - 1)) % hits.length);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      if (hits[chosen]) choose(hits[chosen]);
    } else if (e.key === 'Escape') {
      box.blur();
    }
  });
  box.addEventListener('blur', () =>
    setTimeout(() => {
      if (open && document.activeElement !== box && finder.isConnected) close();
    }, 0),
  );

  listAgain = again;
  drawHits();
  reveal([finder], () => button.replaceWith(finder)).then(() => {
    if (open) bringIntoView(finder);
  });
  box.focus();
}

// --- Sellers ---

const timeOf = (text) => {
  const t = Date.parse(text);
  return Number.isFinite(t) ? t : null;
};

// The value columns of a found result, at most COLUMNS of them.
function valueColumns(result) {
  const search = result.search || { facts: [], stats: [] };
  const listings = result.listings || [];
  const columns = [];
  const covered = new Set();
  (result.totals || []).forEach((total, i) => {
    for (const c of total.covers || []) covered.add(c);
    const [head, tip] = TOTALS[total.id] || [total.id, total.id];
    columns.push({
      key: total.id,
      head: FIXED_HEADS.has(head) ? head : tr(head),
      tip: tr(tip),
      own: typeof total.value === 'number' ? Math.round(total.value) : null,
      lower: false,
      rises: false,
      rolls: listings.map((l) => (typeof (l.total_rolls || [])[i] === 'number' ? Math.round(l.total_rolls[i]) : null)),
    });
  });
  const totalIds = new Set((result.totals || []).map((t) => t.id));
  (search.facts || []).forEach((fact, i) => {
    if (!fact.enabled || !FACT_LABELS[fact.id] || totalIds.has(fact.id)) return;
    columns.push({
      key: fact.id,
      head: tr(FACT_LABELS[fact.id]),
      tip: fact.text,
      own: fact.value,
      lower: false,
      rises: false,
      rolls: listings.map((l) => (l.fact_rolls || [])[i]),
    });
  });
  (search.stats || []).forEach((stat, i) => {
    const numeric = stat.value !== null && stat.value !== undefined ? true : String(stat.text).includes('#');
    if (!stat.enabled || covered.has(i) || !numeric) return;
    const flip = stat.lower && !(stat.value > 0);
    columns.push({
      key: stat.ids.join(','),
      head: label(stat.text),
      tip: stat.text,
      own: typeof stat.value === 'number' ? stat.value : null,
      lower: Boolean(stat.lower),
      rises: Boolean(stat.lower) && stat.value > 0,
      rolls: listings.map((l) => {
        const v = (l.stat_rolls || [])[i];
        return flip && typeof v === 'number' ? -Math.abs(v) : v;
      }),
    });
  });
  return columns.slice(0, COLUMNS);
}

// Rows in the order of the check's sort; rows without a value go last.
function sorted(rows, valueOf, back) {
  const valued = [];
  const rest = [];
  rows.forEach((row, i) => {
    const v = valueOf(row, i);
    if (typeof v === 'number' && !Number.isNaN(v)) valued.push([v, i, row]);
    else rest.push(row);
  });
  valued.sort((a, b) => (a[0] === b[0] ? a[1] - b[1] : back ? b[0] - a[0] : a[0] - b[0]));
  return valued.map((v) => v[2]).concat(rest);
}

function sortBy(check, key) {
  const now = sorts.get(check.id) || { key: 'price', back: false };
  sorts.set(check.id, now.key === key ? { key, back: !now.back } : { key, back: false });
  const before = card.offsetHeight;
  const turned = now.key === key;
  buildSellers(check, { sorted: key, turned });
  resize(before);
}

function headOf(column, sort, count, rises) {
  const head = column.head;
  const tip = column.tip || head;
  if (count < 2) return el('span', { class: 'head', 'data-tip': tip }, head);
  const on = sort.key === column.key;
  const lowest = rises !== sort.back;
  const name = on ? (lowest ? tr('Sort by {0}, now lowest first', head) : tr('Sort by {0}, now highest first', head)) : tr('Sort by {0}', head);
  return el(
    'button',
    {
      type: 'button',
      class: on ? 'head sorted' : 'head',
      'data-key': column.key,
      'data-tip': tip + '. ' + tr('Click to sort these {0} sellers', count),
      'aria-label': name,
    },
    on ? el('span', { class: lowest ? 'turn up' : 'turn down', 'aria-hidden': 'true' }) : null,
    el('span', {}, head),
  );
}

function visitButton(check, listing) {
  return Searches.visitButton(listing, {
    go: () => invoke('price_visit', { id: check.id, listing: listing.id }),
    refused: (e) => refused(check.id, e),
    disabled: pending(check),
    after: () => {
      const now = byId(check.id);
      return !now || pending(now);
    },
  });
}

function ageCell(indexed) {
  return el('span', { class: 'age muted' }, age(indexed));
}

function sellerName(name) {
  return view.sellers ? el('span', { class: 'seller cut' }, name) : null;
}

// The table of a found result, or of a stack's offers; `motion` says what a
// click on a head changed.
function buildSellers(check, motion) {
  const result = found.get(check.id);
  const sort = sorts.get(check.id) || { key: 'price', back: false };
  const stack = result && result.state === 'stack' ? paidIn(result) : null;
  const key = JSON.stringify([check.id, pending(check), result || null, sort, stack && stack.currency, view.sellers]);
  const area = $('sellers');
  area.classList.toggle('old', Boolean(result) && pending(check));
  if (key === drawn.sellers) return;
  drawn.sellers = key;
  touched = true;
  if (!result) {
    area.replaceChildren();
    lines = new Map();
    return;
  }
  const focused = area.contains(document.activeElement) ? document.activeElement.dataset.key : undefined;
  const before = new Map([...lines].map(([id, cells]) => [id, cells[0].getBoundingClientRect().top]));
  const table = result.state === 'stack' ? buildStack(check, result, stack, sort) : buildListings(check, result, sort);
  const count = result.state === 'stack' ? (result.prices || []).length : 0;
  let group = area.querySelector('.paid');
  if (group && (group.dataset.check !== String(check.id) || group.childElementCount !== count)) group = null;
  if (group) markPaid(group, result, stack);
  else if (count >= 2) group = paidWith(check, result, stack);
  area.replaceChildren(...[group, table.grid].filter(Boolean));
  if (focused !== undefined) {
    const head = area.querySelector('[data-key="' + CSS.escape(focused) + '"]');
    if (head) head.focus();
  }
  if (!motion) {
    lines = table.lines;
    return;
  }
  const turn = area.querySelector('.head.sorted .turn');
  if (turn) {
    if (motion.turned) animate(turn, { transform: 'rotate(180deg)' }, { transform: 'none' }, 200);
    else animate(turn, { opacity: 0 }, { opacity: 1 }, 200);
  }
  for (const [id, cells] of table.lines) {
    const was = before.get(id);
    const top = cells[0].getBoundingClientRect().top;
    for (const cell of cells) {
      if (was === undefined) animate(cell, { opacity: 0 }, { opacity: 1 }, 200);
      else if (was !== top) animate(cell, { transform: 'translateY(' + (was - top) + 'px)' }, { transform: 'none' }, 200);
    }
  }
  lines = table.lines;
}

function buildListings(check, result, sort) {
  const listings = result.listings || [];
  const columns = valueColumns(result);
  const fixed = [
    { key: 'price', head: tr('Price'), rises: true },
    { key: 'listed', head: tr('Listed'), rises: true },
  ];
  const keys = new Set([...columns.map((c) => c.key), 'price', 'listed']);
  if (!keys.has(sort.key)) {
    sorts.delete(check.id);
    sort = { key: 'price', back: false };
  }
  const place = new Map(listings.map((l, i) => [l, i]));
  const valueOf = (listing) => {
    const i = place.get(listing);
    if (sort.key === 'price') return listing.price ? i : null;
    if (sort.key === 'listed') {
      const t = timeOf(listing.indexed);
      return t === null ? null : -t;
    }
    const column = columns.find((c) => c.key === sort.key);
    const v = column.rolls[i];
    if (typeof v !== 'number') return null;
    return column.lower ? v : -v;
  };
  const count = listings.length;
  const rows = sorted(listings, valueOf, sort.back).slice(0, view.sellers ? ROWS - 1 : ROWS);
  const grid = el('div', { class: 'table', style: 'grid-template-columns: 22px 1fr' + ' 53px'.repeat(columns.length) + ' 56px 30px' });
  grid.append(
    el('span', {}),
    headOf(fixed[0], sort, count, true),
    ...columns.map((c) => headOf(c, sort, count, c.rises)),
    headOf(fixed[1], sort, count, true),
    el('span', {}),
  );
  const cells = new Map();
  for (const listing of rows) {
    const i = place.get(listing);
    const shown = listing.price ? money(listing.price, result.currencies) : null;
    const row = [
      shown ? picture(shown.image) : el('span', { class: 'coin' }),
      el('span', { class: 'ask' }, el('span', { class: 'cut' }, shown ? shown.text : tr('No price')), sellerName(listing.seller)),
      ...columns.map((c) => {
        const v = c.rolls[i];
        if (typeof v !== 'number') return el('span', { class: 'value' }, '-');
        const worse = typeof c.own === 'number' && (c.lower ? v > c.own : v < c.own);
        return el('span', { class: worse ? 'value worse' : 'value' }, number(c.lower ? Math.abs(v) : v));
      }),
      ageCell(listing.indexed),
      visitButton(check, listing),
    ];
    grid.append(...row);
    cells.set(listing.id, row);
  }
  return { grid, lines: cells };
}

// The "Paid with" group: one button per currency sellers ask.
function paidWith(check, result, chosen) {
  const group = el('div', { class: 'paid', role: 'group', 'aria-label': tr('Paid with'), 'data-check': check.id });
  for (const price of result.prices) {
    const name = money({ amount: 1, currency: price.currency }, result.currencies).text.replace(/^1 /, '');
    group.append(el('button', { type: 'button', 'data-key': 'paid:' + price.currency, onclick: () => payWith(check.id, price.currency) }, name));
  }
  markPaid(group, result, chosen);
  return group;
}

function markPaid(group, result, chosen) {
  const at = result.prices.indexOf(chosen);
  group.style.setProperty('--count', result.prices.length);
  group.style.setProperty('--at', at);
  [...group.children].forEach((button, i) => setAttr(button, 'aria-pressed', i === at));
}

function payWith(id, currency) {
  const check = byId(id);
  const result = found.get(id);
  if (!check || !result || shownId !== id || paid.get(id) === currency) return;
  const from = result.prices.indexOf(paidIn(result));
  paid.set(id, currency);
  const later = result.prices.findIndex((p) => p.currency === currency) > from;
  const before = card.offsetHeight;
  buildSummary(check);
  buildSellers(check);
  buildRail();
  const dx = later ? 14 : -14;
  for (const part of [$('summary'), $('sellers').querySelector('.table')]) {
    if (part) animate(part, { transform: 'translateX(' + dx + 'px)', opacity: 0 }, home(), 200);
  }
  resize(before);
}

function buildStack(check, result, chosen, sort) {
  const offers = chosen ? chosen.offers || [] : [];
  if (!['price', 'each', 'stock', 'listed'].includes(sort.key)) {
    sorts.delete(check.id);
    sort = { key: 'price', back: false };
  }
  const valueOf = (offer) => {
    if (sort.key === 'price' || sort.key === 'each') return offer.each;
    if (sort.key === 'stock') return typeof offer.stock === 'number' ? -offer.stock : null;
    const t = timeOf(offer.indexed);
    return t === null ? null : -t;
  };
  const count = offers.length;
  const rows = sorted(offers, valueOf, sort.back).slice(0, view.sellers ? ROWS - 1 : ROWS);
  const grid = el('div', { class: 'table stack', style: 'grid-template-columns: 22px 1fr 58px 58px 56px 30px' });
  grid.append(
    el('span', {}),
    headOf({ key: 'price', head: tr('Price') }, sort, count, true),
    headOf({ key: 'each', head: tr('Each') }, sort, count, true),
    headOf({ key: 'stock', head: tr('Stock') }, sort, count, false),
    headOf({ key: 'listed', head: tr('Listed') }, sort, count, true),
    el('span', {}),
  );
  const cells = new Map();
  for (const offer of rows) {
    const cost = money({ amount: offer.costs, currency: chosen.currency }, result.currencies);
    const text = offer.gives > 1 ? tr('{0} for {1}', cost.text, number(offer.gives)) : cost.text;
    const row = [
      picture(cost.image),
      el('span', { class: 'ask' }, el('span', { class: 'cut' }, text), sellerName(offer.seller)),
      el('span', { class: 'value' }, number(offer.each)),
      el('span', { class: offer.stock < result.count ? 'value worse' : 'value' }, number(offer.stock)),
      ageCell(offer.indexed),
      visitButton(check, offer),
    ];
    grid.append(...row);
    cells.set(offer.id, row);
  }
  return { grid, lines: cells };
}

// --- Waystone mods ---

// Set while a price_avoid call runs: clicks meanwhile are ignored.
let avoiding = false;

function modsHeading(count) {
  if (count === 0) return tr('No mods you avoid');
  if (count === 1) return tr('1 mod you avoid');
  return tr('{0} mods you avoid', count);
}

// The buttons are made once per check; a new view only presses them and
// counts them in the heading.
function buildMods(check) {
  const area = $('mods');
  const lines = Array.isArray(check.waystone) ? check.waystone : [];
  const on = lines.length > 0 && !listing;
  if (area.hidden === on) touched = true;
  setShown(area, on);
  if (!on) return;
  const key = JSON.stringify([check.id, lines]);
  const fresh = key !== drawn.mods;
  if (fresh) {
    drawn.mods = key;
    touched = true;
    const id = check.id;
    const buttons = lines.map((line) =>
      el(
        'button',
        { type: 'button', class: 'mod', 'data-key': line.key, onclick: (e) => avoidMod(id, e.currentTarget) },
        el('span', { class: 'box' }, icon(CROSS)),
        el('span', {}, line.text),
      ),
    );
    area.replaceChildren(
      el('h3', { class: 'count' }),
      el('div', { class: 'lines' }, buttons),
      el('p', { class: 'hint muted' }, tr("Click the mods you avoid. They're marked on every waystone.")),
    );
  }
  const avoided = new Set(Array.isArray(view.avoid) ? view.avoid : []);
  let count = 0;
  for (const button of area.querySelectorAll('button.mod')) {
    const marked = avoided.has(button.dataset.key);
    if (marked) count++;
    setAttr(button, 'aria-pressed', marked);
  }
  const heading = area.querySelector('.count');
  const text = modsHeading(count);
  if (heading.textContent !== text) {
    heading.textContent = text;
    heading.classList.toggle('bad', count > 0);
    if (!fresh) animate(heading, { opacity: 0.2 }, { opacity: 1 }, 200);
  }
}

async function avoidMod(id, button) {
  if (avoiding) return;
  avoiding = true;
  const hint = $('mods').querySelector('.hint');
  try {
    await invoke('price_avoid', { key: button.dataset.key, on: button.getAttribute('aria-pressed') !== 'true' });
    if (shownId === id) {
      hint.className = 'hint muted';
      hint.textContent = tr("Click the mods you avoid. They're marked on every waystone.");
    }
  } catch (e) {
    if (shownId === id) {
      hint.className = 'hint warn';
      hint.textContent = told(e);
    }
  } finally {
    avoiding = false;
  }
}

// --- Build fit ---

// The check whose price_wear call runs.
let wearing = null;

// Rebuilt only when the check or its fit changed; for the same check the
// button keeps the focus and alone fades in.
function buildFit(check) {
  const area = $('build');
  const fit = check.build && typeof check.build === 'object' ? check.build : null;
  const on = Boolean(fit) && !listing;
  if (area.hidden === on) touched = true;
  setShown(area, on);
  if (!on) return;
  const key = JSON.stringify([check.id, fit]);
  if (key === drawn.build) return;
  const again = drawn.buildId === check.id;
  const focused = again && (area.contains(document.activeElement) || wearing === check.id);
  drawn.build = key;
  drawn.buildId = check.id;
  touched = true;
  const mods = Array.isArray(fit.mods) ? fit.mods : [];
  const head = el('div', { class: 'head' }, el('h3', {}, tr('Fits your build')));
  if (mods.length > 0) {
    head.append(el('span', { class: fit.have >= fit.of ? 'have whole' : 'have warn' }, tr('{0} of {1}', fit.have, fit.of)));
  }
  const note = el('p', { class: 'note muted' }, [fit.build, fit.stage].filter((t) => t).join(', '));
  const wants = el(
    'ul',
    { class: 'wants' },
    mods.map((m) => el('li', { class: m.met ? 'met' : '' }, el('span', { class: m.met ? 'mark on' : 'mark' }), el('span', {}, m.text))),
  );
  const wear = el('button', { type: 'button', class: 'btn wear', 'aria-pressed': String(Boolean(fit.worn)) }, fit.worn ? tr('You wear this') : tr('I wear this now'));
  const id = check.id;
  const worn = Boolean(fit.worn);
  wear.addEventListener('click', async () => {
    wear.disabled = true;
    wearing = id;
    try {
      await invoke('price_wear', { id, on: !worn });
    } catch (e) {
      note.className = 'note warn';
      note.textContent = told(e);
    }
    wearing = null;
    wear.disabled = false;
  });
  area.replaceChildren(head, note, wants, wear);
  if (focused) wear.focus();
  if (again) animate(wear, { opacity: 0.2 }, { opacity: 1 }, 200);
  else animate(area, { opacity: 0.2 }, { opacity: 1 }, 200);
}

// --- Your searches ---

const PICK_PAST = 'Point at an item, then press {0}. Or pick a search you made before.';

$('searches').append(icon(CLOCK));
$('save').append(icon(RIBBON));

// The last answer of price_past: {saved, recent, unsaved, full}.
let past = null;
// The list is shown in place of the check, and the tab it shows.
let listing = false;
let tab = null;
// The list's rows, kept while the same tab of the same check is shown.
const pastList = Searches.list($('past'), {
  emptyRecent: () => tr('Your last checks show up here.'),
  pickTab,
  open: (row) => recall(row.id),
  keep: (row, on) => invoke('price_keep', { entry: row.id, on }).catch(() => {}),
  rename: (row, name) => invoke('price_rename', { entry: row.id, name }).catch(() => {}),
  name: (row) => row.name || '',
  nameClass: (row) => 'name cut ' + row.rarity,
  cost: (row) => costOf(row.last),
  about: aboutSearch,
  league: () => view.league,
  removeLabel: () => tr('Remove'),
  settle: settleTyping,
});

const hasPast = () => Boolean(past && (past.saved.length > 0 || past.recent.length > 0));

function resetList() {
  listing = false;
  tab = null;
}

async function loadPast() {
  let answer;
  try {
    answer = await invoke('price_past');
  } catch (_) {
    return;
  }
  if (!answer || typeof answer !== 'object' || !Array.isArray(answer.saved) || !Array.isArray(answer.recent)) return;
  past = answer;
  if (!view) return;
  if (document.hidden) {
    owed = true;
    return;
  }
  const check = active();
  if (view.shown !== 'card' || !check || shownId !== check.id || !card.classList.contains('open')) return;
  const before = card.offsetHeight;
  touched = false;
  if (itemless(check)) buildSummary(check);
  showRibbon();
  buildPast(check);
  if (touched) resize(before);
}

// Opens or closes the list in place of the check.
function showList(on) {
  const check = byId(shownId);
  if (!check || !card.classList.contains('open') || Boolean(drawn.list) === on) return;
  const before = card.offsetHeight;
  stopTyping();
  listing = on;
  if (on) tab = null;
  buildCard(check);
  slideIn(on ? 14 : -14);
  resize(before);
}

// The card's parts come in from `dy` px below (above when negative), the
// names fade in.
function slideIn(dy) {
  for (const part of card.children) {
    if (part.id !== 'title' && !part.hidden) {
      animate(part, { transform: 'translateY(' + dy + 'px)', opacity: 0 }, home(), 200);
    }
  }
  animate($('names'), { opacity: 0 }, { opacity: 1 }, 200);
}

// Stands for the searches until price_past answers.
const NO_PAST = { saved: [], recent: [], unsaved: false, full: false };

function firstTab(check, searches) {
  if (check.state === 'no_item') return searches.recent.length > 0 ? 'recent' : 'saved';
  return searches.saved.length > 0 ? 'saved' : 'recent';
}

function buildPast(check) {
  const area = $('past');
  const on = listing || (check.state === 'no_item' && hasPast());
  if (area.hidden === on) touched = true;
  setShown(area, on);
  if (!on) {
    drawn.past = '';
    // Rows measured while hidden have no place to slide from.
    pastList.forget();
    return;
  }
  const searches = past || NO_PAST;
  if (!tab) tab = firstTab(check, searches);
  const key = JSON.stringify([check.id, tab, searches, view.league]);
  if (key === drawn.past) return;
  drawn.past = key;
  touched = true;
  pastList.draw(tab, searches, check.id);
}

function pickTab(name) {
  const check = byId(shownId);
  if (!check || tab === name) return;
  const before = card.offsetHeight;
  tab = name;
  buildPast(check);
  const list = $('past').querySelector('.list');
  list.scrollTop = 0;
  animate(list, { transform: 'translateX(' + (name === 'recent' ? 14 : -14) + 'px)', opacity: 0 }, home(), 200);
  resize(before);
}

// What a kept search looks for: its kind, the corrupted flag, and each
// fact and stat with its limits.
function aboutSearch(row) {
  const parts = [capital(tr(row.kind || ''))];
  const flag = row.corrupted;
  if (flag && !flag.enabled) parts.push(tr('corrupted or not'));
  else if (flag && flag.enabled && flag.value) parts.push(tr('corrupted'));
  for (const fact of row.facts || []) parts.push(wantedBy(fact, FACT_LABELS[fact.id] ? tr(FACT_LABELS[fact.id]) : tr(fact.text)));
  for (const stat of row.stats || []) parts.push(wantedBy(stat, label(stat.text)));
  return parts.filter((p) => p).join(', ');
}

// The row's search opens as a check; the card redraws with the next view,
// whatever it holds.
function recall(id) {
  listing = false;
  takenText = null;
  invoke('price_recall', { entry: id }).catch(() => showList(false));
}

// The title bar's ribbon: pressed while the check is saved with the search
// the player sees.
function showRibbon() {
  const save = $('save');
  const check = byId(shownId);
  const copy = check ? edits.get(check.id) : undefined;
  const on = Boolean(check) && copy !== undefined && !listing;
  if (save.hidden === on) touched = true;
  setShown(save, on);
  if (!on) return;
  Searches.ribbon(save, Boolean(check.saved) && same(copy, check.search), Boolean(past && past.full));
}

// The title bar's other tools while the list is shown or not.
function titleTools(check) {
  setShown($('searches'), !listing && !itemless(check));
  const close = listing ? tr('Back to this item') : tr('Close');
  setAttr($('close'), 'aria-label', close);
  setAttr($('close'), 'data-tip', close);
}

$('searches').addEventListener('click', () => showList(true));
$('save').addEventListener('click', () => {
  const save = $('save');
  const check = byId(shownId);
  if (!check || !edits.has(check.id) || save.getAttribute('aria-disabled') === 'true') return;
  invoke('price_save', { id: check.id, search: edits.get(check.id), on: save.getAttribute('aria-pressed') !== 'true' }).catch(() => {});
});
// An edit of the working copy may make a saved check unsaved: the ribbon
// follows on the next turn after the player's input on the card.
let ribbonOwed = false;
for (const type of ['input', 'click', 'keyup', 'pointerup']) {
  card.addEventListener(type, () => {
    if (ribbonOwed) return;
    ribbonOwed = true;
    setTimeout(() => {
      ribbonOwed = false;
      if (card.classList.contains('open')) showRibbon();
    }, 0);
  });
}

// --- Actions ---

function searchAgain() {
  const check = byId(shownId);
  if (!check || !edits.has(check.id) || pending(check)) return;
  invoke('price_search', { id: check.id, search: edits.get(check.id) }).catch(() => {});
}

$('again').addEventListener('click', searchAgain);
$('site').addEventListener('click', async () => {
  const id = shownId;
  if (id === null) return;
  try {
    await invoke('price_site', { id });
  } catch (e) {
    refused(id, e);
  }
});
$('close').addEventListener('click', () => {
  if (listing) showList(false);
  else if (shownId !== null) invoke('price_close', { id: shownId }).catch(() => {});
});
$('pin').addEventListener('click', () => {
  const check = byId(shownId);
  if (!check || !check.title || $('pin').getAttribute('aria-disabled') === 'true') return;
  invoke('price_pin', { id: check.id, pinned: !check.pinned }).catch(() => {});
});
card.addEventListener('click', (e) => {
  const head = e.target instanceof Element ? e.target.closest('button.head') : null;
  const check = byId(shownId);
  if (head && check) sortBy(check, head.dataset.key);
});

// --- Typing mode ---

const isTextBox = (node) => node instanceof Element && node.matches('input:not([type]), input[type="text"], input[type="search"], textarea');

function setTyping(on) {
  if (typing === on) return;
  typing = on;
  invoke('price_typing', { on }).catch(() => {});
}

// After a focus left an element: typing ends unless a text box has it again.
function settleTyping() {
  setTimeout(() => {
    if (!swapping && !isTextBox(document.activeElement)) setTyping(false);
  }, 0);
}

function stopTyping() {
  if (isTextBox(document.activeElement)) document.activeElement.blur();
  if (typing) setTyping(false);
}

document.addEventListener('pointerdown', (e) => {
  if (isTextBox(e.target)) setTyping(true);
}, true);
document.addEventListener('focusin', (e) => {
  if (isTextBox(e.target)) setTyping(true);
});
document.addEventListener('focusout', settleTyping);
addEventListener('blur', stopTyping);

// --- Start ---

document.addEventListener('contextmenu', (e) => e.preventDefault());
document.addEventListener('visibilitychange', () => {
  if (document.hidden) {
    clock.stop();
    // Gone while its card was leaving: the card closes now.
    if (view && view.shown === 'hidden') hide();
  } else if (owed && view) {
    draw();
  } else {
    countDown();
  }
});

listen('price', (e) => show(e.payload));
listen('past', () => loadPast());
loadPast();
invoke('price_view').then(
  (answer) => {
    if (view === null) show(answer);
  },
  () => {},
);
