// The search the Market tab edits, its canonical form (what is sent and
// compared) and the words that describe a search and its filters.
'use strict';

const MarketSearch = (() => {
  // The search being edited. The form (MarketForm) changes its text, filters
  // and mods and takes a new one with replace(); the order (MarketOrder)
  // changes its sort.
  let draft = emptySearch();

  function isNumber(v) {
    return typeof v === 'number' && Number.isFinite(v);
  }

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

  // --- The edited search ---

  function replace(search) {
    draft = structuredClone(tidy(search));
  }

  function filterOf(id) {
    return draft.filters[id] || { min: null, max: null, option: null };
  }

  function putFilter(id, part) {
    const f = draft.filters[id] || (draft.filters[id] = { min: null, max: null, option: null });
    Object.assign(f, part);
  }

  // --- Describing searches and filters ---

  // One filter of the groups, or the item level or quality.
  function said(id, filter) {
    const text = tr(MarketTable.labelOf(id) || id);
    const kind = MarketTable.kindOf(id);
    if (kind === 'range') return wantedBy(filter, text);
    if (kind === 'yes') {
      if (filter.option === 'true') return text;
      return tr('Not {0}', LANG === 'en' ? text.charAt(0).toLowerCase() + text.slice(1) : text);
    }
    const option = kind ? MarketTable.optionLabel(kind, filter.option) : String(filter.option);
    return id === 'indexed' ? text + ' ' + option : text + ': ' + option;
  }

  // Filters the description names in its own place, before the others.
  const APART = new Set(['category', 'rarity', 'price', 'account', 'collapse']);

  function shownName(entry) {
    if (entry.name) return entry.name;
    const category = entry.filters && entry.filters.category;
    return category && category.option ? MarketTable.categoryLabel(category.option) : tr('Any item');
  }

  function describe(entry) {
    const s = tidy(entry);
    const f = s.filters;
    const parts = [];
    if (f.category) {
      const type = MarketTable.categoryLabel(f.category.option);
      if (type !== shownName(entry)) parts.push(type);
    }
    if (f.rarity) parts.push(MarketTable.optionLabel('rarity', f.rarity.option));
    for (const stat of s.stats) if (stat.enabled) parts.push(wantedBy(stat, label(stat.text)));
    if (f.price)
      parts.push(
        wantedBy(f.price, f.price.option ? MarketTable.optionLabel('currency', f.price.option) : tr('Exalted')),
      );
    if (f.account) parts.push(f.account.option);
    if (f.collapse) parts.push(tr('One for each seller'));
    for (const id of Object.keys(f)) if (!APART.has(id)) parts.push(said(id, f[id]));
    return parts.length ? parts.join(', ') : tr('Everything');
  }

  return {
    draft: () => draft,
    replace,
    filterOf,
    putFilter,
    emptySearch,
    isNumber,
    tidy,
    same,
    isEmpty,
    said,
    shownName,
    describe,
  };
})();
