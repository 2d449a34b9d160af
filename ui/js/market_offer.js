// One listing of the market's results, drawn as a card (or a row of the
// list): its name, properties, needs, mods, totals, price and the button
// that visits its seller.
'use strict';

const MarketOffer = (() => {
  // Value kinds the trade site colours, and mod kinds shown in a block of
  // their own after the others.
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

  // The card of one listing; its price is shown in the view's currencies.
  function build(offer, currencies) {
    const head = el(
      'header',
      { class: 'head ' + offer.rarity },
      offer.name && offer.name !== offer.base
        ? [el('span', { class: 'name' }, offer.name), el('span', { class: 'base' }, offer.base)]
        : el('span', { class: 'name' }, offer.base),
    );
    const properties = (offer.properties || []).map((p) => {
      const values = (p.values || []).flatMap(([text, kind], i) => [
        i ? ', ' : '',
        el('span', { class: VALUE_KINDS.has(kind) ? 'v' + kind : 'v' }, text),
      ]);
      return el('div', { class: 'prop' }, String(p.name), values.length ? ': ' : '', values);
    });
    const needs = [];
    if (MarketSearch.isNumber(offer.item_level)) needs.push(el('div', {}, tr('Item level {0}', offer.item_level)));
    const needLine = [offer.requires ? tr('Needs level {0}', offer.requires) : null, ...(offer.needs || [])].filter(
      Boolean,
    );
    if (needLine.length) needs.push(el('div', { class: 'muted' }, needLine.join(', ')));
    for (const mark of offer.marks || []) needs.push(el('div', { class: 'stamp' }, tr(mark)));
    const mods = offer.mods || [];
    const first = mods.filter((m) => !OWN_BLOCK.has(m.kind));
    const second = mods.filter((m) => OWN_BLOCK.has(m.kind));
    const totals = (offer.totals || [])
      .filter(([, v]) => MarketSearch.isNumber(v))
      .map(([id, v]) =>
        el('span', { class: 'total' }, tr(MarketTable.TOTALS[id] || id) + ': ', el('b', {}, number(Math.round(v)))),
      );
    let price;
    if (offer.price) {
      const shown = money(offer.price, currencies);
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

  return { build };
})();
