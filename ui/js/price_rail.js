// The rail of the window: one tile for each check, with its name, its price
// or state, and its pin.
'use strict';

const PriceRail = (() => {
  // The rail's element.
  const rail = $('rail');
  // The tiles drawn, by check id.
  const tiles = new Map();

  const TILE_TEXT = {
    searching: 'Searching',
    empty: 'None listed',
    unknown_item: 'No price',
    offline: 'No connection',
    refused: 'No answer',
  };

  // The pin, on each tile and in the card's title.
  const PIN = 'M7 2h6l-1 6 3 3H5l3-3zM10 11v7';

  // A limited check's wait on its tile, in seconds, minutes, hours or days.
  const WAITS = [
    (n) => tr('Waits {0} s', n),
    (n) => tr('Waits {0} min', n),
    (n) => tr('Waits {0} h', n),
    (n) => tr('Waits {0} d', n),
  ];

  function tileCost(check) {
    if (check.state === 'limited')
      return el('span', { class: 'cost warn' }, waitWords(Searches.secondsLeft(check.until), WAITS));
    if (check.state === 'stack') {
      const price = PriceSellers.paidIn(check);
      if (!price) return el('span', { class: 'cost quiet' });
      const shown = money({ amount: price.whole, currency: price.currency }, check.currencies);
      return el('span', { class: 'cost' }, PriceState.picture(shown.image), shown.text);
    }
    if (check.state === 'found') {
      if (!check.estimate) return el('span', { class: 'cost quiet' }, tr('No price'));
      const shown = money(check.estimate.price, check.currencies);
      return el('span', { class: 'cost' }, PriceState.picture(shown.image), shown.text);
    }
    const text = TILE_TEXT[check.state];
    return el('span', { class: 'cost quiet' }, text ? tr(text) : '');
  }

  function costKey(check) {
    if (check.state === 'limited') return 'limited';
    if (check.state === 'stack') return JSON.stringify([PriceSellers.paidIn(check), check.currencies]);
    if (check.state === 'found') return JSON.stringify([check.estimate, check.currencies]);
    return check.state;
  }

  function makeTile(id) {
    const open = el('button', {
      type: 'button',
      class: 'open',
      onclick: () =>
        PricePast.listing && PriceState.shownId === id
          ? PricePast.showList(false)
          : invoke('price_open', { id }).catch(() => {}),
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
    const titled = PriceState.view.checks.filter((c) => c.title);
    const wanted = titled.length >= 2 || PriceState.view.shown === 'rail' || titled.some((c) => c.pinned) ? titled : [];
    const tops = new Map([...tiles].map(([id, t]) => [id, t.node.offsetTop]));
    const keep = new Set(wanted.map((c) => c.id));
    for (const [id, tile] of [...tiles]) {
      if (!keep.has(id)) {
        tile.node.remove();
        PriceState.touched = true;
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
        PriceState.touched = true;
      }
      if (rail.children[place] !== tile.node) {
        rail.insertBefore(tile.node, rail.children[place] || null);
        PriceState.touched = true;
      }
      drawTile(tile, check);
    });
    const dx = PriceState.view.from_left ? -24 : 24;
    for (const [id, tile] of tiles) {
      if (added.includes(tile.node)) {
        animate(tile.node, { transform: 'translateX(' + dx + 'px)', opacity: 0 }, PriceCard.home(), 200);
      } else if (tops.get(id) !== tile.node.offsetTop) {
        animate(
          tile.node,
          { transform: 'translateY(' + (tops.get(id) - tile.node.offsetTop) + 'px)' },
          { transform: 'none' },
          200,
        );
      }
    }
    rail.classList.toggle('tight', PriceState.view.max_height > 0 && rail.offsetHeight > PriceState.view.max_height);
  }

  function drawTile(tile, check) {
    const title = check.title;
    setText(tile.name, title.name || title.base || '');
    setAttr(tile.name, 'class', 'name cut ' + title.rarity);
    const now = PriceState.view.shown === 'card' && check.id === PriceState.view.active;
    tile.node.classList.toggle('now', now);
    if (now) setAttr(tile.open, 'aria-current', 'true');
    else if (tile.open.hasAttribute('aria-current')) tile.open.removeAttribute('aria-current');
    if (now && check.pinned) setAttr(tile.open, 'data-tip', tr('Fold this card'));
    else if (tile.open.hasAttribute('data-tip')) tile.open.removeAttribute('data-tip');
    setAttr(tile.pin, 'aria-pressed', check.pinned);
    const pinText = check.pinned ? tr('Unpin') : tr('Pin');
    setAttr(tile.pin, 'aria-label', pinText);
    setAttr(tile.pin, 'data-tip', pinText);
    setShown(tile.pin, check.pinned || PriceState.view.can_pin);
    const key = costKey(check);
    if (key !== tile.costKey) {
      const cost = tileCost(check);
      const existing = tile.cost !== null;
      if (tile.cost) tile.cost.replaceWith(cost);
      else tile.open.append(cost);
      tile.cost = cost;
      tile.costKey = key;
      PriceState.touched = true;
      if (existing) animate(cost, { opacity: 0 }, { opacity: 1 }, 180);
    }
  }

  // The wait of a limited check, on its tile.
  function showWait(check) {
    const tile = tiles.get(check.id);
    if (tile && tile.cost) setText(tile.cost, waitWords(Searches.secondsLeft(check.until), WAITS));
  }

  // The tiles go, all at once.
  function clear() {
    rail.replaceChildren();
    tiles.clear();
  }

  return { PIN, build: buildRail, showWait, clear };
})();
