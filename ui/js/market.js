// The Market tab: the search form, the results of the backend's market view
// (messages, countdown, cards or list), the searches list and the hooks the
// rest of the main window calls. The backend runs the search and keeps the
// offers; the page draws whatever view it is sent.
'use strict';

// Filter rows: [filter id, label, kind]; a kind of "range" is a pair of
// number boxes, any other kind names its option list.
const MARKET_GROUPS = [
  [
    'equipment',
    'Equipment',
    [
      ['damage', 'Damage', 'range'],
      ['aps', 'Attacks per second', 'range'],
      ['crit', 'Critical chance', 'range'],
      ['dps', 'DPS', 'range'],
      ['pdps', 'Physical DPS', 'range'],
      ['edps', 'Elemental DPS', 'range'],
      ['reload_time', 'Reload time', 'range'],
      ['ar', 'Armour', 'range'],
      ['ev', 'Evasion', 'range'],
      ['es', 'Energy shield', 'range'],
      ['ward', 'Runic ward', 'range'],
      ['block', 'Block', 'range'],
      ['spirit', 'Spirit', 'range'],
      ['rune_sockets', 'Augmentable sockets', 'range'],
      ['total_augment_sockets', 'Total augment sockets', 'range'],
    ],
  ],
  [
    'requirements',
    'Requirements',
    [
      ['lvl', 'Level needed', 'range'],
      ['str', 'Strength needed', 'range'],
      ['dex', 'Dexterity needed', 'range'],
      ['int', 'Intelligence needed', 'range'],
    ],
  ],
  [
    'endgame',
    'Endgame',
    [
      ['map_tier', 'Waystone tier', 'range'],
      ['map_packsize', 'Pack size', 'range'],
      ['map_magic_monsters', 'Monster effectiveness', 'range'],
      ['map_iir', 'Item rarity', 'range'],
      ['map_rare_monsters', 'Monster rarity', 'range'],
      ['map_revives', 'Revives', 'range'],
      ['map_bonus', 'Waystone drop chance', 'range'],
      ['ultimatum_hint', 'Ultimatum hint', 'ultimatum'],
    ],
  ],
  [
    'misc',
    'Miscellaneous',
    [
      ['gem_level', 'Gem level', 'range'],
      ['gem_sockets', 'Gem sockets', 'range'],
      ['area_level', 'Area level', 'range'],
      ['stack_size', 'Stack size', 'range'],
      ['identified', 'Identified', 'yes'],
      ['fractured_item', 'Fractured', 'yes'],
      ['corrupted', 'Corrupted', 'yes'],
      ['sanctified', 'Sanctified', 'yes'],
      ['twice_corrupted', 'Twice corrupted', 'yes'],
      ['mutated', 'Cultivated Vaal unique', 'yes'],
      ['veiled', 'Unrevealed', 'yes'],
      ['desecrated', 'Desecrated', 'yes'],
      ['crafted', 'Crafted', 'yes'],
      ['foreseeing', 'Foreseeing', 'yes'],
      ['mirrored', 'Mirrored', 'yes'],
      ['sanctum_gold', 'Sacred Water', 'range'],
      ['unidentified_tier', 'Unidentified tier', 'range'],
    ],
  ],
  [
    'trade',
    'Trade',
    [
      ['indexed', 'Listed within', 'indexed'],
      ['sale_type', 'Sale type', 'sale'],
      ['fee', 'Gold fee', 'range'],
    ],
  ],
];

// The filters of the top of the form, described apart.
const MARKET_TOP = [
  ['category', 'Item type', 'category'],
  ['rarity', 'Rarity', 'rarity'],
  ['price', 'Price', 'currency'],
  ['ilvl', 'Item level', 'range'],
  ['quality', 'Quality', 'range'],
];

// Option lists: [value, label]; the first, empty value sets null.
const MARKET_OPTIONS = {
  rarity: [
    ['', 'Any rarity'],
    ['nonunique', 'Not unique'],
    ['normal', 'Normal'],
    ['magic', 'Magic'],
    ['rare', 'Rare'],
    ['unique', 'Unique'],
    ['uniquefoil', 'Unique (foil)'],
  ],
  currency: [
    ['', 'Worth in Exalted'],
    ['exalted_divine', 'Exalted or Divine'],
    ['exalted', 'Exalted'],
    ['divine', 'Divine'],
    ['chaos', 'Chaos'],
    ['annul', 'Annulment'],
    ['vaal', 'Vaal'],
    ['regal', 'Regal'],
    ['alch', 'Alchemy'],
    ['aug', 'Augmentation'],
    ['transmute', 'Transmutation'],
    ['mirror', 'Mirror of Kalandra'],
  ],
  indexed: [
    ['', 'Any time'],
    ['1hour', '1 hour'],
    ['3hours', '3 hours'],
    ['12hours', '12 hours'],
    ['1day', '1 day'],
    ['3days', '3 days'],
    ['1week', '1 week'],
    ['2weeks', '2 weeks'],
    ['1month', '1 month'],
    ['2months', '2 months'],
  ],
  yes: [
    ['', 'Either'],
    ['true', 'Yes'],
    ['false', 'No'],
  ],
  ultimatum: [
    ['', 'Any'],
    ['Victorious', 'Victorious'],
    ['Cowardly', 'Cowardly'],
    ['Deadly', 'Deadly'],
  ],
  sale: [
    ['', 'Any with a price'],
    ['priced_with_info', 'Price with a note'],
    ['unpriced', 'No price'],
    ['any', 'Any'],
  ],
};

// Item types by option group; the trade site's category ids.
const MARKET_CATEGORIES = [
  [
    'Weapons',
    [
      ['weapon', 'Any weapon'],
      ['weapon.onemelee', 'Any one-handed melee'],
      ['weapon.twomelee', 'Any two-handed melee'],
      ['weapon.unarmed', 'Unarmed'],
      ['weapon.ranged', 'Any ranged weapon'],
      ['weapon.caster', 'Any caster weapon'],
      ['weapon.bow', 'Bows'],
      ['weapon.crossbow', 'Crossbows'],
      ['weapon.wand', 'Wands'],
      ['weapon.sceptre', 'Sceptres'],
      ['weapon.staff', 'Staves'],
      ['weapon.warstaff', 'Quarterstaves'],
      ['weapon.spear', 'Spears'],
      ['weapon.flail', 'Flails'],
      ['weapon.onemace', 'One-handed maces'],
      ['weapon.twomace', 'Two-handed maces'],
      ['weapon.onesword', 'One-handed swords'],
      ['weapon.twosword', 'Two-handed swords'],
      ['weapon.oneaxe', 'One-handed axes'],
      ['weapon.twoaxe', 'Two-handed axes'],
      ['weapon.claw', 'Claws'],
      ['weapon.dagger', 'Daggers'],
      ['weapon.talisman', 'Talismans'],
      ['weapon.trap', 'Traps'],
      ['weapon.rod', 'Fishing rods'],
    ],
  ],
  [
    'Armour',
    [
      ['armour', 'Any armour'],
      ['armour.helmet', 'Helmets'],
      ['armour.chest', 'Body armours'],
      ['armour.gloves', 'Gloves'],
      ['armour.boots', 'Boots'],
      ['armour.shield', 'Any shield'],
      ['armour.towershield', 'Tower shields'],
      ['armour.targe', 'Targes'],
      ['armour.crestshield', 'Crest shields'],
      ['armour.buckler', 'Bucklers'],
      ['armour.focus', 'Foci'],
      ['armour.quiver', 'Quivers'],
    ],
  ],
  [
    'Jewellery and jewels',
    [
      ['accessory', 'Any jewellery'],
      ['accessory.amulet', 'Amulets'],
      ['accessory.belt', 'Belts'],
      ['accessory.ring', 'Rings'],
      ['jewel', 'Jewels'],
    ],
  ],
  [
    'Flasks and gems',
    [
      ['flask', 'Any flask'],
      ['flask.life', 'Life flasks'],
      ['flask.mana', 'Mana flasks'],
      ['flask.charm', 'Charms'],
      ['gem', 'Any gem'],
      ['gem.activegem', 'Skill gems'],
      ['gem.supportgem', 'Support gems'],
      ['gem.metagem', 'Meta gems'],
    ],
  ],
  [
    'Endgame',
    [
      ['map', 'Any endgame item'],
      ['map.waystone', 'Waystones'],
      ['map.tablet', 'Tablets'],
      ['map.fragment', 'Map fragments'],
      ['map.logbook', 'Logbooks'],
      ['map.breachstone', 'Breachstones'],
      ['map.barya', 'Baryas'],
      ['map.ultimatum', 'Ultimatum keys'],
      ['map.bosskey', 'Pinnacle keys'],
    ],
  ],
  [
    'Other',
    [
      ['currency', 'Any currency'],
      ['currency.omen', 'Omens'],
      ['currency.socketable', 'Any augment'],
      ['currency.rune', 'Runes'],
      ['currency.soulcore', 'Soul cores'],
      ['currency.idol', 'Idols'],
      ['sanctum.relic', 'Relics'],
      ['card', 'Divination cards'],
    ],
  ],
];

// Filters that can order the results, in the order offered.
const MARKET_SORTS = ['dps', 'pdps', 'edps', 'ar', 'ev', 'es', 'block', 'spirit'];

// Labels of the offers' totals.
const MARKET_TOTALS = {
  dps: 'DPS',
  pdps: 'Physical DPS',
  edps: 'Elemental DPS',
  resistance: 'Resistance',
  life: 'Life',
  es: 'Energy shield',
  mana: 'Mana',
  attributes: 'Attr',
};

const marketTab = (() => {
  const host = $('market');
  const WIDE = matchMedia('(min-width: 1500px)');
  const GRID = 'M3 3h6v6H3zM11 3h6v6h-6zM3 11h6v6H3zM11 11h6v6h-6z';
  const LINES = 'M3 5h14M3 10h14M3 15h14';
  const CHEVRON = 'M6 8l4 4 4-4';
  const MESSAGES = {
    start: ['What are you looking for?', 'Choose an item type or a mod, then search.', null],
    searching: ['Searching the trade site', null, null],
    limited: ['Too many searches at once', '', null],
    empty: ['Nothing is listed', 'Lower a number, or switch a mod off.', null],
    offline: ["Can't reach the trade site", 'Check your internet.', 'Try again'],
    refused: ['The trade site turned this down', '', 'Try again'],
  };
  const WARNED = new Set(['limited', 'offline', 'refused']);
  const LABELS_OF = new Map();
  const GROUP_OF = new Map();
  for (const [id, text] of MARKET_TOP) LABELS_OF.set(id, text);
  for (const [group, , rows] of MARKET_GROUPS) {
    for (const [id, text] of rows) {
      LABELS_OF.set(id, text);
      GROUP_OF.set(id, group);
    }
  }
  GROUP_OF.set('account', 'trade');
  GROUP_OF.set('collapse', 'trade');
  const KIND_OF = new Map([...MARKET_TOP, ...MARKET_GROUPS.flatMap(([, , rows]) => rows)].map(([id, , kind]) => [id, kind]));
  const CATEGORY_LABELS = new Map(MARKET_CATEGORIES.flatMap(([, rows]) => rows));

  // --- The edited search ---

  const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
  const numberOrNull = (v) => (isNumber(v) ? v : null);

  function emptySearch() {
    return { text: '', filters: {}, stats: [], sort: null };
  }

  // The canonical form, used for everything sent and compared.
  function tidy(search) {
    const s = search || {};
    const filters = {};
    const given = s.filters && typeof s.filters === 'object' ? s.filters : {};
    for (const id of Object.keys(given).sort()) {
      const f = given[id] || {};
      const option = typeof f.option === 'string' && f.option.trim() !== '' ? f.option.trim() : null;
      const min = numberOrNull(f.min);
      const max = numberOrNull(f.max);
      if (min === null && max === null && option === null) continue;
      filters[id] = { min, max, option };
    }
    const stats = (Array.isArray(s.stats) ? s.stats : []).map((stat) => {
      const row = { id: String(stat.id) };
      if (Array.isArray(stat.also) && stat.also.length > 0) row.also = stat.also.map(String);
      row.text = String(stat.text);
      row.kind = stat.kind;
      row.min = numberOrNull(stat.min);
      row.max = numberOrNull(stat.max);
      row.enabled = stat.enabled === true;
      return row;
    });
    const sort = s.sort && typeof s.sort === 'object' ? { key: String(s.sort.key), down: s.sort.down === true } : null;
    return { text: String(s.text || '').trim(), filters, stats, sort };
  }

  function same(a, b) {
    const bare = (s) => {
      const t = tidy(s);
      return JSON.stringify([t.text, t.filters, t.stats]);
    };
    return bare(a) === bare(b);
  }

  function isEmpty(search) {
    const t = tidy(search);
    return t.text === '' && Object.keys(t.filters).length === 0 && !t.stats.some((s) => s.enabled);
  }

  let draft = emptySearch();

  function filterOf(id) {
    return draft.filters[id] || { min: null, max: null, option: null };
  }

  function setFilter(id, part) {
    const f = draft.filters[id] || (draft.filters[id] = { min: null, max: null, option: null });
    Object.assign(f, part);
    changed();
  }

  // --- Describing searches and filters ---

  const optionLabel = (list, value) => {
    const found = MARKET_OPTIONS[list].find(([v]) => v === value);
    return found ? tr(found[1]) : String(value);
  };

  function categoryLabel(id) {
    return CATEGORY_LABELS.has(id) ? tr(CATEGORY_LABELS.get(id)) : String(id);
  }

  // One filter of the groups, or the item level or quality.
  function said(id, filter) {
    const text = tr(LABELS_OF.get(id) || id);
    const kind = KIND_OF.get(id);
    if (kind === 'range') return wantedBy(filter, text);
    if (kind === 'yes') {
      if (filter.option === 'true') return text;
      return tr('Not {0}', LANG === 'en' ? text.charAt(0).toLowerCase() + text.slice(1) : text);
    }
    const option = kind ? optionLabel(kind, filter.option) : String(filter.option);
    return id === 'indexed' ? text + ' ' + option : text + ': ' + option;
  }

  const APART = new Set(['category', 'rarity', 'price', 'account', 'collapse']);

  function shownName(entry) {
    if (entry.name) return entry.name;
    const category = entry.filters && entry.filters.category;
    return category && category.option ? categoryLabel(category.option) : tr('Any item');
  }

  function describe(entry) {
    const s = tidy(entry);
    const f = s.filters;
    const parts = [];
    if (f.category) {
      const type = categoryLabel(f.category.option);
      if (type !== shownName(entry)) parts.push(type);
    }
    if (f.rarity) parts.push(optionLabel('rarity', f.rarity.option));
    for (const stat of s.stats) if (stat.enabled) parts.push(wantedBy(stat, label(stat.text)));
    if (f.price) parts.push(wantedBy(f.price, f.price.option ? optionLabel('currency', f.price.option) : tr('Exalted')));
    if (f.account) parts.push(f.account.option);
    if (f.collapse) parts.push(tr('One for each seller'));
    for (const id of Object.keys(f)) if (!APART.has(id)) parts.push(said(id, f[id]));
    return parts.length ? parts.join(', ') : tr('Everything');
  }

  // --- The form ---

  const redraws = [];
  const groups = new Map();
  let wide = WIDE.matches;

  function select(labelText, options, pick) {
    const box = el('select', { 'aria-label': labelText }, options);
    box.addEventListener('change', () => pick(box.value));
    return box;
  }

  function optionsOf(list) {
    return MARKET_OPTIONS[list].map(([value, text]) => el('option', { value }, tr(text)));
  }

  function setValue(box, value) {
    if (box.value !== value) box.value = value;
  }

  function optionSelect(id, list) {
    const box = select(tr(LABELS_OF.get(id)), optionsOf(list), (value) => setFilter(id, { option: value || null }));
    redraws.push(() => setValue(box, filterOf(id).option || ''));
    return box;
  }

  function rangeBoxes(id, labelText) {
    const boxes = Mods.limits(labelText, () => filterOf(id), (part) => setFilter(id, part));
    redraws.push(() => boxes.forEach((b) => b.show()));
    return el('span', { class: 'limits' }, boxes);
  }

  function row(id, text, control) {
    return el('div', { class: 'row', 'data-filter': id }, el('span', { class: 'label' }, text), control);
  }

  function filterRow([id, text, kind]) {
    const shown = tr(text);
    return row(id, shown, kind === 'range' ? rangeBoxes(id, shown) : optionSelect(id, kind));
  }

  const textBox = el('input', { type: 'text', class: 'words', maxlength: 80, placeholder: tr('Item name or type'), 'aria-label': tr('Item name or type') });
  textBox.addEventListener('input', () => {
    draft.text = textBox.value;
    changed();
  });
  redraws.push(() => {
    if (textBox.value !== draft.text) textBox.value = draft.text;
  });

  const categorySelect = select(
    tr('Item type'),
    [
      el('option', { value: '' }, tr('Any item')),
      ...MARKET_CATEGORIES.map(([group, rows]) =>
        el('optgroup', { label: tr(group) }, rows.map(([value, text]) => el('option', { value }, tr(text)))),
      ),
    ],
    (value) => setFilter('category', { option: value || null }),
  );
  redraws.push(() => setValue(categorySelect, filterOf('category').option || ''));

  const basics = el(
    'div',
    { class: 'basics' },
    el('label', { class: 'line' }, el('span', { class: 'label' }, tr('Item name or type')), textBox),
    el('div', { class: 'pair' }, categorySelect, optionSelect('rarity', 'rarity')),
    row('ilvl', tr('Item level'), rangeBoxes('ilvl', tr('Item level'))),
    row('quality', tr('Quality'), rangeBoxes('quality', tr('Quality'))),
  );

  // Wanted mods, with the chips of set filters between them and the adder.
  const modList = Mods.list(() => draft.stats, () => changed());
  const chips = el('div', { class: 'chips' });
  const strip = el('div', { class: 'strip' }, modList.mods, chips, modList.adder);
  const modsBlock = el('div', { class: 'wanted-mods' }, el('h3', {}, tr('Mods')), strip);

  // The deal: price and how the player trades.
  let allKind = 'available';
  const trade = choice(
    tr('How you trade'),
    [
      ['available', tr('All')],
      ['securable', tr('Direct')],
      ['online', tr('By message')],
    ],
    (value) => {
      App.cfg.price.status = value === 'available' ? allKind : value;
      saveSoon();
      refreshAll();
    },
  );
  [tr('Every seller'), tr("Buy from the seller's merchant. They can be offline"), tr('Write to a seller who is online, then trade in person')].forEach(
    (tip, i) => trade.querySelectorAll('button')[i].setAttribute('data-tip', tip),
  );
  redraws.push(() => {
    const status = App.cfg.price.status;
    if (status === 'any' || status === 'available') allKind = status;
    trade.set(status === 'any' ? 'available' : status);
  });
  const deal = el(
    'div',
    { class: 'deal' },
    row('price', tr('Price'), el('span', { class: 'pair' }, rangeBoxes('price', tr('Price')), optionSelect('price', 'currency'))),
    el('div', { class: 'row how' }, el('span', { class: 'label' }, tr('How you trade')), trade),
  );
  // The price's option select is labelled by the currency.
  deal.querySelector('select').setAttribute('aria-label', tr('Currency'));

  // The "Trade" group's own rows: settings, then filters.
  const league = el('select', { class: 'league', 'aria-label': tr('League') });
  const listings = select(
    tr('Listings'),
    LISTINGS.map(([value, text]) => el('option', { value }, tr(text))),
    (value) => {
      App.cfg.price.status = value;
      saveSoon();
      refreshAll();
    },
  );
  redraws.push(() => setValue(listings, App.cfg.price.status));
  const seller = el('input', { type: 'text', maxlength: 60, placeholder: 'Name#1234', 'aria-label': tr('Seller') });
  seller.addEventListener('input', () => setFilter('account', { option: seller.value }));
  redraws.push(() => {
    const name = filterOf('account').option || '';
    if (document.activeElement !== seller && seller.value !== name) seller.value = name;
  });
  const collapse = toggle(tr('One for each seller'), (on) => {
    collapse.set(on);
    setFilter('collapse', { option: on ? 'true' : null });
  });
  redraws.push(() => collapse.set(filterOf('collapse').option === 'true'));

  const highlight = el('span', { class: 'lit', 'aria-hidden': 'true' });
  const groupsBox = el('div', { class: 'groups' }, highlight);
  for (const [id, title, rows] of MARKET_GROUPS) {
    const summary = el('span', { class: 'summary cut' });
    const count = el('span', { class: 'count' });
    const head = el(
      'button',
      { type: 'button', class: 'group-head', 'aria-expanded': 'false', 'aria-controls': 'market-sheet-' + id },
      el('span', { class: 'title' }, tr(title)),
      summary,
      count,
      icon(CHEVRON),
    );
    const own = rows.map(filterRow);
    if (id === 'trade') {
      own.unshift(row('league', tr('League'), league), row('listings', tr('Listings'), listings));
      own.push(row('account', tr('Seller'), seller), row('collapse', tr('One for each seller'), collapse));
    }
    const sheet = el('div', { class: 'slot sheet', id: 'market-sheet-' + id }, el('div', {}, el('div', { class: 'rows' }, own)));
    openSlot(sheet, false);
    head.addEventListener('click', () => flipGroup(id));
    groups.set(id, { head, sheet, summary, count, open: false });
    groupsBox.append(head, sheet);
  }

  const searchButton = el('button', { type: 'button', class: 'btn gold go' }, tr('Search'));
  searchButton.addEventListener('click', () => go());
  const clearButton = el('button', { type: 'button', class: 'btn' }, tr('Clear'));
  clearButton.addEventListener('click', () => {
    take(emptySearch());
    textBox.focus();
  });
  const goBar = el('div', { class: 'go-bar' }, searchButton, clearButton);

  const form = el('div', { class: 'wanted' }, basics, modsBlock, deal, groupsBox, goBar);
  form.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || !(e.target instanceof HTMLInputElement) || e.target.type !== 'text') return;
    e.preventDefault();
    go();
  });

  function openGroup(id, open) {
    const g = groups.get(id);
    g.open = open;
    setAttr(g.head, 'aria-expanded', open);
    openSlot(g.sheet, open);
  }

  function flipGroup(id) {
    const opening = !groups.get(id).open;
    if (wide && opening) for (const other of groups.keys()) if (other !== id) openGroup(other, false);
    openGroup(id, opening);
    changed();
    if (opening) {
      setTimeout(() => {
        if (groups.get(id).open) groups.get(id).sheet.scrollIntoView({ block: 'nearest', behavior: stillness.matches ? 'auto' : 'smooth' });
      }, 240);
    }
  }

  // The wide layout puts the deal before the mods and keeps one group open.
  function arrange() {
    wide = WIDE.matches;
    host.classList.toggle('wide', wide);
    if (wide) form.insertBefore(deal, modsBlock);
    else form.insertBefore(deal, groupsBox);
    if (wide) {
      const open = [...groups].filter(([, g]) => g.open).map(([id]) => id);
      for (const id of open.slice(1)) openGroup(id, false);
    }
    if (App.cfg) changed();
  }

  function placeHighlight() {
    const open = [...groups.values()].find((g) => g.open);
    const on = wide && Boolean(open);
    highlight.classList.toggle('on', on);
    if (!on) return;
    const place = 'translateX(' + open.head.offsetLeft + 'px)';
    const width = open.head.offsetWidth + 'px';
    if (highlight.style.transform !== place) highlight.style.transform = place;
    if (highlight.style.width !== width) highlight.style.width = width;
  }
  new ResizeObserver(() => placeHighlight()).observe(groupsBox);

  // The filters set in the canonical form, for summaries and chips.
  function setIn(groupId, filters) {
    return Object.keys(filters).filter((id) => GROUP_OF.get(id) === groupId);
  }

  function chipText(id, filter) {
    if (id === 'account') return tr('Seller') + ': ' + filter.option;
    if (id === 'collapse') return tr('One for each seller');
    if (KIND_OF.get(id) !== 'range') return said(id, filter);
    return tr(LABELS_OF.get(id)) + ': ' + wantedBy(filter, '').trim();
  }

  function summaryText(id, filter) {
    if (id === 'account') return filter.option;
    if (id === 'collapse') return tr('One for each');
    return said(id, filter);
  }

  const chipNodes = new Map();

  function makeChip(id, text) {
    const open = el('button', { type: 'button', class: 'open' }, text);
    open.addEventListener('click', () => {
      const groupId = GROUP_OF.get(id);
      if (!groups.get(groupId).open) flipGroup(groupId);
      setTimeout(() => {
        const target = groups.get(groupId).sheet.querySelector('[data-filter="' + id + '"]');
        const control = target && target.querySelector('input, select, button');
        if (control) control.focus({ preventScroll: true });
      }, 240);
    });
    const remove = el('button', { type: 'button', class: 'icon', 'data-tip': tr('Remove'), 'aria-label': tr('Remove {0}', text) });
    remove.append(icon(CROSS));
    remove.addEventListener('click', () => {
      delete draft.filters[id];
      redrawForm();
      changed();
      const add = modList.adder.querySelector('button');
      if (add) add.focus();
    });
    const node = el('span', { class: 'chip', 'data-filter': id }, open, remove);
    node.text = text;
    return node;
  }

  function drawChips(filters) {
    const wantedChips = [];
    if (wide) {
      for (const [groupId] of MARKET_GROUPS) {
        if (groups.get(groupId).open) continue;
        for (const id of setIn(groupId, filters)) wantedChips.push([id, chipText(id, filters[id])]);
      }
    }
    const keep = new Set(wantedChips.map(([id, text]) => id + '\n' + text));
    const leaving = [...chipNodes].filter(([key]) => !keep.has(key));
    const coming = wantedChips.filter(([id, text]) => !chipNodes.has(id + '\n' + text));
    if (!leaving.length && !coming.length) return;
    for (const [key, node] of leaving) {
      chipNodes.delete(key);
      node.inert = true;
      animate(node, { opacity: 1 }, { opacity: 0 }, 120).then(() => {
        if (node.isConnected) Mods.shift(strip, () => node.remove());
      });
    }
    if (!coming.length) return;
    Mods.shift(strip, () => {
      for (const [id, text] of coming) chipNodes.set(id + '\n' + text, makeChip(id, text));
      // Every wanted chip in its place, in order, after those on their way out.
      for (const [id, text] of wantedChips) chips.append(chipNodes.get(id + '\n' + text));
    });
    for (const [id, text] of coming) animate(chipNodes.get(id + '\n' + text), { opacity: 0 }, { opacity: 1 }, 200);
  }

  function redrawForm() {
    if (!App.cfg) return;
    for (const redraw of redraws) redraw();
  }

  // After every edit, and after the searches list changed.
  function changed() {
    if (!App.cfg) return;
    const empty = isEmpty(draft);
    searchButton.disabled = empty;
    clearButton.disabled = empty && draft.stats.length === 0;
    const filters = tidy(draft).filters;
    for (const [id, g] of groups) {
      const set = setIn(id, filters);
      setText(g.count, set.length ? String(set.length) : '');
      setText(g.summary, set.map((f) => summaryText(f, filters[f])).join(', '));
    }
    placeHighlight();
    drawChips(filters);
    showRibbon();
    showSort();
  }

  // --- Order ---

  const sortSelect = el('select', { class: 'order', 'aria-label': tr('Order') });
  let sortOptions = '';
  sortSelect.addEventListener('change', () => {
    const [key, dir] = sortSelect.value.split('|');
    draft.sort = { key, down: dir === 'down' };
    changed();
    if (view.state && !listing) go();
  });

  const sortValue = (sort) => sort.key + '|' + (sort.down ? 'down' : 'up');

  function sortList() {
    const options = [
      ['price|up', tr('Cheapest first')],
      ['price|down', tr('Dearest first')],
      ['indexed|down', tr('Newest first')],
    ];
    const filters = tidy(draft).filters;
    const type = filters.category ? filters.category.option : '';
    for (const id of MARKET_SORTS) {
      if (filters[id] || (id === 'dps' && type.startsWith('weapon'))) options.push([id + '|down', tr('Most {0}', tr(LABELS_OF.get(id)))]);
    }
    const stats = draft.stats.filter((s) => s.enabled && String(s.text).includes('#'));
    const shorts = stats.map((s) => label(s.text));
    stats.forEach((s, i) => {
      const value = 'stat.' + s.id + '|down';
      if (options.some(([v]) => v === value)) return;
      const alike = shorts.filter((t) => t === shorts[i]).length > 1;
      const name = alike ? Mods.short(s.text) + ', ' + tr(KINDS[s.kind] || s.kind) : shorts[i];
      options.push([value, tr('Most {0}', name)]);
    });
    return options;
  }

  function showSort() {
    const options = sortList();
    if (draft.sort && !options.some(([v]) => v === sortValue(draft.sort))) draft.sort = null;
    const key = JSON.stringify(options);
    if (key !== sortOptions) {
      sortOptions = key;
      sortSelect.replaceChildren(...options.map(([value, text]) => el('option', { value }, text)));
    }
    setValue(sortSelect, draft.sort ? sortValue(draft.sort) : options[0][0]);
  }

  // --- Results bar ---

  const title = el('p', { class: 'title cut', role: 'status' });
  let look = null;
  const lookChoice = choice(
    tr('Show results as'),
    [
      ['cards', tr('Cards')],
      ['list', tr('List')],
    ],
    (value) => {
      App.cfg.price.list = value === 'list';
      saveSoon();
      showLook(true);
    },
  );
  lookChoice.classList.add('look');
  [GRID, LINES].forEach((path, i) => {
    const b = lookChoice.querySelectorAll('button')[i];
    const name = b.textContent;
    b.replaceChildren(icon(path));
    b.setAttribute('aria-label', name);
    b.setAttribute('data-tip', name);
  });
  const siteButton = el('button', { type: 'button', class: 'btn small site' }, tr('Trade site'));
  siteButton.addEventListener('click', () => invoke('market_site').catch((e) => toast(told(e), true)));
  const clockButton = el('button', { type: 'button', class: 'icon clock', 'aria-expanded': 'false', 'aria-label': tr('Your searches'), 'data-tip': tr('Your searches') });
  clockButton.append(icon(CLOCK));
  clockButton.addEventListener('click', () => showList(!listing));
  const ribbon = el('button', { type: 'button', class: 'icon ribbon' });
  ribbon.append(icon(RIBBON));
  ribbon.addEventListener('click', () => {
    if (ribbon.getAttribute('aria-disabled') === 'true') return;
    invoke('market_save', { search: tidy(draft), on: ribbon.getAttribute('aria-pressed') !== 'true' }).catch(() => {});
  });
  // The controls stay one group, so a long title moves them to a row of their own together.
  const tools = el('div', { class: 'tools' }, sortSelect, lookChoice, siteButton, clockButton, ribbon);
  const bar = el('div', { class: 'found-bar' }, title, tools);
  const results = el('div', { class: 'results' });
  const found = el('div', { class: 'found' }, bar, results);

  function showRibbon() {
    const saved = Boolean(past) && past.saved.some((e) => same(e, draft));
    Searches.ribbon(ribbon, saved, Boolean(past && past.full), isEmpty(draft) ? tr('Choose something to search for first') : '');
  }

  // --- Searching ---

  let view = { offers: [] };
  let searched = '';
  const noted = () => JSON.stringify([App.cfg.price.league, App.cfg.price.status]);

  async function go() {
    searched = noted();
    if (isEmpty(draft)) return;
    if (listing) showList(false);
    await flushSave();
    invoke('market_search', { search: tidy(draft) }).catch(() => {});
  }

  function catchUp() {
    if (view.state && !listing && App.view === 'market' && noted() !== searched) go();
  }

  function take(search) {
    draft = structuredClone(tidy(search));
    Mods.shift(strip, () => modList.show());
    redrawForm();
    changed();
  }

  // --- Results ---

  const pending = () => view.state === 'searching' || view.state === 'limited';
  const offersOf = () => (Array.isArray(view.offers) ? view.offers : []);
  let painted = null;
  const clock = Searches.countdown();
  let owed = false;
  // Listing elements by id, while the list and the seller-names setting
  // stay those they were drawn with.
  let cards = new Map();
  let cardsKey = null;
  let endKey = null;
  // Keeps the focus while its button gives way to a line, so that the
  // listings it loaded can take it.
  const end = el('div', { class: 'end', tabindex: '-1' });

  const LOADS_MORE = [
    (n) => tr('Loads more in {0} s.', n),
    (n) => tr('Loads more in {0} min.', n),
    (n) => tr('Loads more in {0} h.', n),
    (n) => tr('Loads more in {0} d.', n),
  ];

  function countdown() {
    return waitWords(Searches.secondsLeft(view.until), view.adding ? LOADS_MORE : SEARCHES_AGAIN);
  }

  function listedText(total) {
    return tr('{0} listed', total >= 10000 ? tr('Over 10,000') : Number(total || 0).toLocaleString(LOCALE));
  }

  function drawTitle() {
    let text = '';
    let warned = false;
    if (listing) text = tr('Your searches');
    else if (offersOf().length) {
      if (!(pending() && !view.adding)) text = listedText(view.total);
      else if (view.state === 'limited') {
        text = countdown();
        warned = true;
      } else text = tr('Searching again');
    }
    setText(title, text);
    title.classList.toggle('warn', warned);
  }

  function tick() {
    if (view.state !== 'limited' || document.hidden) {
      clock.stop();
      return;
    }
    if (offersOf().length && !view.adding && !listing) drawTitle();
    const line = results.querySelector('.countdown');
    if (line) setText(line, countdown());
  }

  function toTop() {
    results.scrollTop = 0;
    if (!wide || App.view !== 'market') return;
    // The window scrolls under the header.
    const top = found.getBoundingClientRect().top + scrollY - host.offsetTop;
    if (scrollY > top) scrollTo({ top, behavior: stillness.matches ? 'auto' : 'smooth' });
  }

  function render() {
    if (document.hidden || !App.cfg) {
      owed = true;
      return;
    }
    owed = false;
    clock.stop();
    const offers = offersOf();
    results.classList.toggle('old', offers.length > 0 && pending() && !view.adding);
    drawTitle();
    if (view.state === 'limited') clock.start(tick);
    if (listing) return;
    if (!offers.length) drawMessage();
    else drawOffers(offers);
  }

  function drawMessage() {
    const state = view.state || 'start';
    const key = state === 'refused' ? 'refused\n' + view.message : state;
    if (painted === key) return;
    painted = key;
    cards = new Map();
    cardsKey = null;
    endKey = null;
    const [heading, text, button] = MESSAGES[state] || MESSAGES.start;
    let line = null;
    if (state === 'searching') line = el('div', { class: 'pulse', 'aria-hidden': 'true' });
    else if (state === 'limited') line = el('p', { class: 'countdown' }, countdown());
    else if (state === 'refused') line = el('p', {}, told(view.message || ''));
    else if (text) line = el('p', {}, tr(text));
    const box = el(
      'div',
      { class: 'message' },
      el('h2', { class: WARNED.has(state) ? 'warn' : '' }, tr(heading)),
      line,
      button ? el('button', { type: 'button', class: 'btn', onclick: () => go() }, tr(button)) : null,
    );
    results.replaceChildren(box);
    toTop();
    animate(box, { opacity: 0 }, { opacity: 1 }, 200);
  }

  function drawOffers(offers) {
    const key = JSON.stringify([view.list, App.cfg.price.sellers]);
    if (key !== cardsKey || painted !== 'offers') {
      cards = new Map();
      cardsKey = key;
    }
    const ids = new Set(offers.map((o) => o.id));
    for (const id of [...cards.keys()]) if (!ids.has(id)) cards.delete(id);
    const fresh = [];
    const nodes = offers.map((offer) => {
      let node = cards.get(offer.id);
      if (!node) {
        node = buildOffer(offer);
        cards.set(offer.id, node);
        fresh.push(node);
      }
      return node;
    });
    const pressed = end.contains(document.activeElement);
    if (fresh.length || painted !== 'offers') {
      endKey = null;
      drawEnd();
      results.replaceChildren(...nodes, end);
    } else drawEnd();
    painted = 'offers';
    if (fresh.length === nodes.length) toTop();
    if (pressed && fresh.length && fresh.length < nodes.length) fresh[0].querySelector('.visit').focus();
    fresh.slice(0, 8).forEach((node, i) =>
      animate(node, { transform: 'translateY(10px)', opacity: 0 }, { transform: 'none', opacity: 1 }, 180 + 25 * i),
    );
  }

  function drawEnd() {
    const more = () => invoke('market_more').catch(() => {});
    let parts = [];
    let key = '';
    if (view.adding) {
      if (view.state === 'searching') {
        key = 'loading';
        parts = [el('p', { class: 'muted' }, tr('Loading more'))];
      } else if (view.state === 'limited') {
        key = 'limited';
        parts = [el('p', { class: 'countdown warn' }, countdown())];
      } else {
        key = 'failed ' + view.state;
        const text = view.state === 'offline' ? tr("Can't reach the trade site") : tr('The trade site turned this down');
        parts = [el('p', { class: 'warn' }, text), el('button', { type: 'button', class: 'btn small', onclick: more }, tr('Try again'))];
      }
    } else if (Number(view.left) > 0 && !pending()) {
      key = 'more';
      parts = [el('button', { type: 'button', class: 'btn small', onclick: more }, tr('Show more'))];
    }
    if (key === endKey) return;
    endKey = key;
    const had = end.contains(document.activeElement);
    end.replaceChildren(...parts);
    if (had && !end.contains(document.activeElement)) end.focus({ preventScroll: true });
  }

  // --- A listing ---

  const VALUE_KINDS = new Set([0, 4, 5, 6, 7]);
  const OWN_BLOCK = new Set(['explicit', 'fractured', 'desecrated', 'crafted']);

  function modLine(mod) {
    const tiers = String(mod.tier || '')
      .split(' ')
      .filter(Boolean)
      .map((t) => el('span', { class: t.startsWith('S') ? 'tier suffix' : 'tier' }, t));
    const tag = Mods.TAGS[mod.kind] ? el('span', { class: 'tag' }, tr(Mods.TAGS[mod.kind])) : null;
    return el(
      'div',
      { class: 'mod kind-' + mod.kind + (mod.wanted ? ' wanted' : '') },
      tiers.length ? el('span', { class: 'tiers' }, tiers) : null,
      el('span', { class: 'text' }, String(mod.text)),
      tag,
    );
  }

  function visitButton(offer) {
    return Searches.visitButton(offer, {
      go: () => invoke('market_visit', { listing: offer.id }),
      refused: (e) => toast(told(e), true),
    });
  }

  function buildOffer(offer) {
    const head = el(
      'header',
      { class: 'head ' + offer.rarity },
      offer.name && offer.name !== offer.base
        ? [el('span', { class: 'name' }, offer.name), el('span', { class: 'base' }, offer.base)]
        : el('span', { class: 'name' }, offer.base),
    );
    const properties = (offer.properties || []).map((p) => {
      const values = (p.values || []).flatMap(([text, kind], i) => [i ? ', ' : '', el('span', { class: VALUE_KINDS.has(kind) ? 'v' + kind : 'v' }, text)]);
      return el('div', { class: 'prop' }, String(p.name), values.length ? ': ' : '', values);
    });
    const needs = [];
    if (isNumber(offer.item_level)) needs.push(el('div', {}, tr('Item level {0}', offer.item_level)));
    const needLine = [offer.requires ? tr('Needs level {0}', offer.requires) : null, ...(offer.needs || [])].filter(Boolean);
    if (needLine.length) needs.push(el('div', { class: 'muted' }, needLine.join(', ')));
    for (const mark of offer.marks || []) needs.push(el('div', { class: 'stamp' }, tr(mark)));
    const mods = offer.mods || [];
    const first = mods.filter((m) => !OWN_BLOCK.has(m.kind));
    const second = mods.filter((m) => OWN_BLOCK.has(m.kind));
    const totals = (offer.totals || [])
      .filter(([, v]) => isNumber(v))
      .map(([id, v]) => el('span', { class: 'total' }, tr(MARKET_TOTALS[id] || id) + ': ', el('b', {}, number(Math.round(v)))));
    let price;
    if (offer.price) {
      const shown = money(offer.price, view.currencies);
      price = el('span', { class: 'price' }, coin(shown.image), shown.text);
    } else price = el('span', { class: 'price muted' }, tr('No price'));
    const cost = el(
      'div',
      { class: 'cost-row' },
      el('span', { class: 'age muted' }, tr('{0} ago', age(offer.indexed))),
      price,
      visitButton(offer),
      App.cfg.price.sellers && offer.seller ? el('span', { class: 'seller cut' }, offer.seller) : null,
    );
    return el(
      'article',
      { class: 'offer', id: 'offer-' + offer.id },
      head,
      el(
        'div',
        { class: 'details' },
        properties.length ? el('div', { class: 'props' }, properties) : null,
        needs.length ? el('div', { class: 'needs' }, needs) : null,
      ),
      el(
        'div',
        { class: 'lines' },
        first.length ? el('div', { class: 'block' }, first.map(modLine)) : null,
        second.length ? el('div', { class: 'block' }, second.map(modLine)) : null,
      ),
      totals.length ? el('div', { class: 'totals' }, totals) : null,
      cost,
    );
  }

  // --- Cards or list ---

  function showLook(moving) {
    const asList = Boolean(App.cfg.price.list);
    lookChoice.set(asList ? 'list' : 'cards');
    if (look === asList) return;
    const first = look === null;
    look = asList;
    if (first || !moving || listing) {
      host.classList.toggle('as-list', asList);
      return;
    }
    // The results scroll by themselves, or with the window under the bar.
    const box = wide ? null : results;
    const top = box ? box.getBoundingClientRect().top : bar.getBoundingClientRect().bottom;
    const nodes = [...results.querySelectorAll('.offer')];
    const before = new Map(nodes.map((n) => [n, n.getBoundingClientRect()]));
    const scrolled = box ? box.scrollTop > 0 : scrollY > 0;
    const anchor = scrolled ? nodes.find((n) => before.get(n).bottom > top) : null;
    const anchorAt = anchor ? Math.max(before.get(anchor).top, top) : 0;
    const seen = (r) => r.bottom > top && r.top < innerHeight;
    host.classList.toggle('as-list', asList);
    if (anchor) {
      const moved = anchor.getBoundingClientRect().top - anchorAt;
      if (box) box.scrollTop += moved;
      else scrollBy(0, moved);
    }
    for (const node of nodes) {
      const was = before.get(node);
      const now = node.getBoundingClientRect();
      if (!seen(was) && !seen(now)) continue;
      const dx = clamp(was.left - now.left, -60, 60);
      const dy = clamp(was.top - now.top, -60, 60);
      animate(node, { transform: 'translate(' + dx + 'px, ' + dy + 'px)', opacity: 0 }, { transform: 'none', opacity: 1 }, 240);
    }
  }

  // --- The searches list ---

  let past = null;
  let listing = false;
  let tab = null;
  let pastKey = '';
  const pastBox = el('div', { class: 'past' });
  const pastList = Searches.list(pastBox, {
    emptyRecent: () => tr('Your last searches show up here.'),
    pickTab,
    open: (entry) => {
      take(entry);
      go();
    },
    keep: (entry, on) => invoke('market_save', { search: tidy(entry), on }).catch(() => {}),
    rename: (entry, name) => invoke('market_rename', { entry: entry.id, name }).catch(() => {}),
    name: shownName,
    cost: (entry) => {
      const last = entry.last;
      return last && !last.price && last.total > 0 ? el('span', { class: 'cost quiet' }, listedText(last.total)) : costOf(last);
    },
    about: describe,
    league: shownLeague,
    removeLabel: () => tr('Remove. It moves to Recent'),
    backToPen: true,
  });

  async function loadPast() {
    let answer;
    try {
      answer = await invoke('market_past');
    } catch (_) {
      return;
    }
    if (!answer || typeof answer !== 'object' || !Array.isArray(answer.saved) || !Array.isArray(answer.recent)) return;
    past = answer;
    drawPast();
    changed();
  }

  function shownLeague() {
    return league.value || (App.cfg ? App.cfg.price.league : '');
  }

  function showList(on) {
    if (listing === on) return;
    listing = on;
    setAttr(clockButton, 'aria-expanded', on);
    host.classList.toggle('listing', on);
    if (on) {
      const searches = past || { saved: [], recent: [] };
      tab = searches.saved.length > 0 || searches.recent.length === 0 ? 'saved' : 'recent';
      pastKey = '';
      // Rows kept from the last opening have no place to slide from.
      pastList.forget();
      drawTitle();
      results.replaceChildren(pastBox);
      drawPast();
      clock.stop();
    } else {
      painted = null;
      results.replaceChildren();
      render();
      catchUp();
    }
    results.scrollTop = 0;
    animate(results, { transform: 'translateX(' + (on ? 14 : -14) + 'px)', opacity: 0 }, { transform: 'none', opacity: 1 }, 200);
    animate(title, { opacity: 0 }, { opacity: 1 }, 200);
  }

  function pickTab(name) {
    if (tab === name) return;
    tab = name;
    drawPast();
    animate(pastBox.querySelector('.list'), { transform: 'translateX(' + (name === 'recent' ? 14 : -14) + 'px)', opacity: 0 }, { transform: 'none', opacity: 1 }, 200);
  }

  function drawPast() {
    if (!listing) return;
    const searches = past || { saved: [], recent: [], unsaved: false, full: false };
    const key = JSON.stringify([tab, searches, shownLeague(), LANG]);
    if (key === pastKey) return;
    pastKey = key;
    pastList.draw(tab, searches);
  }

  // --- Putting it together ---

  host.append(form, found, modList.pop);
  WIDE.addEventListener('change', arrange);
  arrange();

  function takeView(next) {
    if (next && typeof next === 'object') view = next;
    if (!Array.isArray(view.offers)) view.offers = [];
    render();
  }

  listen('market', (e) => takeView(e.payload));
  listen('market-past', () => loadPast());
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) clock.stop();
    else if (owed || view.state === 'limited') render();
  });
  document.addEventListener('change', (e) => {
    if (!(e.target instanceof HTMLSelectElement) || !e.target.classList.contains('league')) return;
    setTimeout(() => {
      drawPast();
      catchUp();
    }, 0);
  });

  refreshers.push(() => {
    if (!App.cfg) return;
    redrawForm();
    showLook(false);
    changed();
    if (cardsKey !== null && cardsKey !== JSON.stringify([view.list, App.cfg.price.sellers])) render();
    catchUp();
  });

  App.startMarket = async () => {
    searched = noted();
    try {
      const answer = await invoke('market_view');
      if (answer && typeof answer === 'object') view = answer;
    } catch (e) {
      console.warn('market_view', e);
    }
    if (!Array.isArray(view.offers)) view.offers = [];
    if (carried.wanted) take(carried.wanted);
    else if (view.state) take(view.search);
    render();
    await loadPast();
  };
  App.takeSearch = (search) => {
    take(search);
    go();
  };
  App.showSaved = () => showList(true);
  App.wanted = () => tidy(draft);

  return { tidy, same, isEmpty, describe, said, sortList, shownName };
})();
