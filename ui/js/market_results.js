// The market's results: the bar above them (title, order, cards or list,
// the trade site, the searches list and the ribbon) and whatever the
// backend's market view holds: a message, the countdown of a wait, or the
// listings with the line that loads more.
'use strict';

const MarketResults = (() => {
  const host = $('market');
  const GRID = 'M3 3h6v6H3zM11 3h6v6h-6zM3 11h6v6H3zM11 11h6v6h-6z';
  const LINES = 'M3 5h14M3 10h14M3 15h14';
  const MESSAGES = {
    start: ['What are you looking for?', 'Choose an item type or a mod, then search.', null],
    searching: ['Searching the trade site', null, null],
    limited: ['Too many searches at once', '', null],
    empty: ['Nothing is listed', 'Lower a number, or switch a mod off.', null],
    offline: ["Can't reach the trade site", 'Check your internet.', 'Try again'],
    refused: ['The trade site turned this down', '', 'Try again'],
  };
  const WARNED = new Set(['limited', 'offline', 'refused']);
  const LOADS_MORE = [
    (n) => tr('Loads more in {0} s.', n),
    (n) => tr('Loads more in {0} min.', n),
    (n) => tr('Loads more in {0} h.', n),
    (n) => tr('Loads more in {0} d.', n),
  ];

  // The backend's market view drawn: its state, offers and what is left.
  // Market takes each new one into it with setView().
  let view = { offers: [] };
  // Whether the results show as a list rather than cards, null until shown.
  let look = null;
  // What the results show: a message's key, "offers", or null after the
  // searches list.
  let painted = null;
  const clock = Searches.countdown();
  // Whether a view came while the page was hidden.
  let owed = false;
  // Listing elements by id, while the list and the seller-names setting
  // stay those they were drawn with.
  let cards = new Map();
  let cardsKey = null;
  // What the line after the listings shows, as a key.
  let endKey = null;

  const title = el('p', { class: 'title cut', role: 'status' });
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
  // The controls stay one group, so a long title moves them to a row of their own together.
  const tools = el(
    'div',
    { class: 'tools' },
    MarketOrder.select,
    lookChoice,
    siteButton,
    MarketPast.clockButton,
    MarketPast.ribbon,
  );
  const bar = el('div', { class: 'found-bar' }, title, tools);
  const results = el('div', { class: 'results' });
  const found = el('div', { class: 'found' }, bar, results);

  const pending = () => view.state === 'searching' || view.state === 'limited';
  const offersOf = () => (Array.isArray(view.offers) ? view.offers : []);
  // Keeps the focus while its button gives way to a line, so that the
  // listings it loaded can take it.
  const end = el('div', { class: 'end', tabindex: '-1' });

  function countdown() {
    return waitWords(Searches.secondsLeft(view.until), view.adding ? LOADS_MORE : SEARCHES_AGAIN);
  }

  function listedText(total) {
    return tr('{0} listed', total >= 10000 ? tr('Over 10,000') : Number(total || 0).toLocaleString(LOCALE));
  }

  function drawTitle() {
    let text = '';
    let warned = false;
    if (MarketPast.listing()) text = tr('Your searches');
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
    if (offersOf().length && !view.adding && !MarketPast.listing()) drawTitle();
    const line = results.querySelector('.countdown');
    if (line) setText(line, countdown());
  }

  function toTop() {
    results.scrollTop = 0;
    if (!MarketForm.isWide() || App.view !== 'market') return;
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
    if (MarketPast.listing()) return;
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
      button ? el('button', { type: 'button', class: 'btn', onclick: () => Market.go() }, tr(button)) : null,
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
        node = MarketOffer.build(offer, view.currencies);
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
    fresh
      .slice(0, 8)
      .forEach((node, i) =>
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
        const text =
          view.state === 'offline' ? tr("Can't reach the trade site") : tr('The trade site turned this down');
        parts = [
          el('p', { class: 'warn' }, text),
          el('button', { type: 'button', class: 'btn small', onclick: more }, tr('Try again')),
        ];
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

  // --- Cards or list ---

  function showLook(moving) {
    const asList = Boolean(App.cfg.price.list);
    lookChoice.set(asList ? 'list' : 'cards');
    if (look === asList) return;
    const first = look === null;
    look = asList;
    if (first || !moving || MarketPast.listing()) {
      host.classList.toggle('as-list', asList);
      return;
    }
    // The results scroll by themselves, or with the window under the bar.
    const box = MarketForm.isWide() ? null : results;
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
      animate(
        node,
        { transform: 'translate(' + dx + 'px, ' + dy + 'px)', opacity: 0 },
        { transform: 'none', opacity: 1 },
        240,
      );
    }
  }

  // --- Taking turns with the searches list ---

  // The searches list's box in place of the results.
  function showInstead(box) {
    drawTitle();
    results.replaceChildren(box);
    clock.stop();
  }

  // The results again, drawn anew, after the searches list.
  function showAgain() {
    painted = null;
    results.replaceChildren();
    render();
  }

  function slideIn(on) {
    results.scrollTop = 0;
    animate(
      results,
      { transform: 'translateX(' + (on ? 14 : -14) + 'px)', opacity: 0 },
      { transform: 'none', opacity: 1 },
      200,
    );
    animate(title, { opacity: 0 }, { opacity: 1 }, 200);
  }

  // --- The view ---

  function setView(next) {
    if (next && typeof next === 'object') view = next;
    if (!Array.isArray(view.offers)) view.offers = [];
  }

  // After the settings changed: the listings are drawn anew when the
  // seller names were switched.
  function refresh() {
    if (cardsKey !== null && cardsKey !== JSON.stringify([view.list, App.cfg.price.sellers])) render();
  }

  document.addEventListener('visibilitychange', () => {
    if (document.hidden) clock.stop();
    else if (owed || view.state === 'limited') render();
  });

  return { found, view: () => view, setView, render, refresh, showLook, listedText, showInstead, showAgain, slideIn };
})();
