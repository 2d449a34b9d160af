// The card of the active check: it takes each view the backend sends, opens,
// folds and sizes the card, draws its title and summary, and runs the
// countdown while the trade site limits searches. The parts inside the card
// draw themselves through their own modules.
'use strict';

const PriceCard = (() => {
  // The card's element.
  const card = $('card');
  // The rail's element.
  const rail = $('rail');
  // Counts size changes: a later change makes the waiting steps of an
  // earlier one void.
  let paint = 0;
  // The countdown of the limited checks.
  const clock = Searches.countdown();
  // The view last taken, as text: an equal one changes nothing.
  let takenText = null;
  // The view drawn last.
  let lastDrawn = null;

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
    lacking: [
      "No item names in your game's language yet",
      "The names data has none for this language, so its items can't be looked up.",
    ],
    unknown_item: ["This item isn't on the trade site", "Its price can't be looked up."],
    offline: ["Can't reach the trade site", 'Check your internet, then press {0} again.'],
    refused: ['The trade site turned this down', ''],
  };

  const WARNED = new Set(['limited', 'offline', 'refused', 'unlearned']);

  const PICK_PAST = 'Point at an item, then press {0}. Or pick a search you made before.';

  function home() {
    return { transform: 'none', opacity: 1 };
  }

  function away() {
    const dx = PriceState.view && PriceState.view.from_left ? -card.offsetWidth : card.offsetWidth;
    return { transform: 'translateX(' + dx + 'px)', opacity: stillness.matches ? 0 : 1 };
  }

  // A new view, from the event "price" or the answer of price_view.
  function show(next) {
    if (!next || typeof next !== 'object' || !Array.isArray(next.checks)) return;
    const text = JSON.stringify(next);
    if (text === takenText) return;
    takenText = text;
    const before = PriceState.view;
    PriceState.view = next;
    const ids = new Set(next.checks.map((c) => c.id));
    for (const memory of [PriceState.edits, PriceState.found]) {
      for (const id of [...memory.keys()]) if (!ids.has(id)) memory.delete(id);
    }
    PriceSellers.forget(ids);
    PriceFilters.forget(ids);
    for (const check of next.checks) {
      const old = before ? before.checks.find((c) => c.id === check.id) : null;
      const copy = PriceState.edits.get(check.id);
      if (check.search) {
        const rerun =
          old && !PriceState.pending(old) && PriceState.pending(check) && copy && !PriceState.same(copy, check.search);
        const changed =
          old &&
          old.search &&
          !PriceState.same(check.search, old.search) &&
          copy &&
          !PriceState.same(check.search, copy);
        if (rerun || changed || !copy) {
          PriceState.edits.set(check.id, structuredClone(check.search));
          if (check.id === PriceState.shownId) {
            PriceFilters.drop();
            PricePast.listing = false;
          }
        }
      } else if (PriceState.edits.delete(check.id) && check.id === PriceState.shownId) {
        PriceFilters.drop();
      }
      if (check.state === 'found' || check.state === 'stack') PriceState.found.set(check.id, check);
      else if (!PriceState.pending(check)) PriceState.found.delete(check.id);
    }
    // A hidden window draws when it shows again, but one told to hide closes
    // its card now.
    if (document.hidden && next.shown !== 'hidden') {
      PriceState.owed = true;
      clock.stop();
      return;
    }
    draw();
  }

  function draw() {
    PriceState.owed = false;
    const before = lastDrawn;
    lastDrawn = PriceState.view;
    if (PriceState.view.shown === 'hidden') {
      hide();
      return;
    }
    const turned = Boolean(before && before.from_left !== PriceState.view.from_left);
    document.body.classList.toggle('from-left', Boolean(PriceState.view.from_left));
    // The height the card may take is a size change of its own.
    PriceState.touched = !before || before.max_height !== PriceState.view.max_height;
    PriceRail.build();
    const check = PriceState.active();
    if (PriceState.view.shown !== 'card' || !check) {
      countDown();
      // A rail that stayed as it was needs no new report.
      if (PriceState.touched || card.classList.contains('open') || !before || before.shown === 'hidden') fold();
      return;
    }
    const open = card.classList.contains('open');
    const fresh = !open || PriceState.shownId !== check.id;
    const oldId = PriceState.shownId;
    const oldState = open && !fresh ? PriceState.drawn.state : null;
    const oldList = open && !fresh && PriceState.drawn.list === true;
    if (fresh) {
      PriceTyping.stop();
      PricePast.resetList();
    }
    const height = open ? card.offsetHeight : 0;
    buildCard(check, fresh);
    if (check.search) PriceFilters.loadPool(check.id);
    countDown();
    if (!open || turned) {
      slideOpen();
      return;
    }
    if (fresh) {
      const order = PriceState.view.checks.map((c) => c.id);
      const dy = order.indexOf(check.id) > order.indexOf(oldId) ? 14 : -14;
      for (const part of card.children) {
        if (!part.hidden) animate(part, { transform: 'translateY(' + dy + 'px)', opacity: 0 }, home(), 200);
      }
    } else if (oldList && !PricePast.listing) {
      slideIn(-14);
    } else if (oldState !== check.state) {
      for (const part of [$('summary'), $('sellers')]) animate(part, { opacity: 0.2 }, { opacity: 1 }, 200);
    } else if (!PriceState.touched) {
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
    PriceTyping.stop();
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
    PriceTyping.stop();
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
    PriceRail.clear();
  }

  function closeCard() {
    card.classList.remove('open');
    card.style.height = '';
    PriceState.shownId = null;
    PriceFilters.drop();
    for (const key of Object.keys(PriceState.drawn)) PriceState.drawn[key] = '';
  }

  // The card's natural height, capped at the window's, fixed on the card.
  function measure() {
    for (const a of card.getAnimations({ subtree: true }))
      if (a.effect && a.effect.getKeyframes().some((k) => 'height' in k)) a.finish();
    const scrolled = $('filters').scrollTop;
    const list = $('past').querySelector('.list');
    const listTop = list ? list.scrollTop : 0;
    card.style.height = '';
    const cap = PriceState.view && PriceState.view.max_height > 0 ? PriceState.view.max_height : Infinity;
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
    const grown = nodes
      .filter((node) => node.isConnected)
      .map((node) => {
        const height = node.offsetHeight;
        node.classList.add('growing');
        return animate(node, { height: '0px', opacity: 0 }, { height: height + 'px', opacity: 1 }, 200).then(() =>
          node.classList.remove('growing'),
        );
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

  function buildCard(check, fresh) {
    PriceState.shownId = check.id;
    PriceState.drawn.state = check.state;
    buildTitle(check);
    buildSummary(check);
    PriceMods.build(check);
    PriceBuild.build(check);
    PriceFilters.draw(check, fresh);
    PriceSellers.build(check);
    PricePast.showRibbon();
    PricePast.build(check);
    PriceState.drawn.list = PricePast.listing;
    const key = JSON.stringify([
      PriceState.edits.has(check.id),
      PriceState.pending(check),
      PriceState.itemless(check),
      PricePast.listing,
    ]);
    if (key !== PriceState.drawn.actions) {
      PriceState.drawn.actions = key;
      PriceState.touched = true;
      setShown($('again'), PriceState.edits.has(check.id));
      $('again').disabled = PriceState.pending(check);
      setShown($('actions'), !PriceState.itemless(check) && !PricePast.listing);
      card.classList.toggle('bare', PriceState.itemless(check));
      card.classList.toggle('listing', PricePast.listing);
    }
  }

  function buildTitle(check) {
    const title = check.title;
    const key = JSON.stringify([
      check.id,
      title,
      check.pinned,
      PriceState.view.can_pin,
      PricePast.listing,
      PriceState.itemless(check),
    ]);
    if (key === PriceState.drawn.title) return;
    PriceState.drawn.title = key;
    PriceState.touched = true;
    const rarity = title && !PricePast.listing ? title.rarity : '';
    const lines = PricePast.listing
      ? [tr('Your searches')]
      : title
        ? [title.name, title.base].filter((t) => t)
        : [tr('Price check')];
    $('names').replaceChildren(...lines.map((t) => el('div', { class: 'cut' }, t)));
    setAttr($('title'), 'class', rarity);
    setAttr($('names'), 'class', rarity);
    const pin = $('pin');
    setShown(pin, Boolean(title) && !PricePast.listing);
    setAttr(pin, 'aria-pressed', check.pinned);
    const locked = !check.pinned && !PriceState.view.can_pin;
    setAttr(pin, 'aria-disabled', locked);
    const tip = check.pinned ? tr('Unpin') : locked ? tr('Unpin another one first') : tr('Keep this open');
    setAttr(pin, 'aria-label', tip);
    setAttr(pin, 'data-tip', tip);
    titleTools(check);
  }

  // The title bar's other tools while the list is shown or not.
  function titleTools(check) {
    setShown($('searches'), !PricePast.listing && !PriceState.itemless(check));
    const close = PricePast.listing ? tr('Back to this item') : tr('Close');
    setAttr($('close'), 'aria-label', close);
    setAttr($('close'), 'data-tip', close);
  }

  function priceLine(price, currencies) {
    const shown = money(price, currencies);
    return el('div', { class: 'price' }, PriceState.picture(shown.image), el('span', {}, shown.text));
  }

  function buildSummary(check) {
    const result = PriceState.found.get(check.id);
    const stack = result && result.state === 'stack' ? PriceSellers.paidIn(result) : null;
    const key = JSON.stringify([
      check.id,
      check.state,
      check.lacking === true,
      result || null,
      stack,
      PriceState.view.shortcut,
      PricePast.hasPast(),
    ]);
    if (key === PriceState.drawn.summary) return;
    PriceState.drawn.summary = key;
    PriceState.touched = true;
    const summary = $('summary');
    summary.classList.toggle('old', Boolean(result) && PriceState.pending(check));
    const line = el('p', { class: 'line' });
    if (result) {
      let text;
      let price;
      if (result.state === 'stack') {
        price = stack
          ? priceLine({ amount: stack.whole, currency: stack.currency }, result.currencies)
          : el('div', { class: 'price' });
        const each = stack ? money({ amount: stack.each, currency: stack.currency }, result.currencies).text : '';
        const size = result.count > 1 ? tr('Stack of {0}, {1} each', result.count, each) : tr('For one');
        const sellers = stack ? stack.sellers : 0;
        const sample = stack ? stack.sample : 0;
        text = size + ', ' + (sellers > sample ? tr('middle of the {0} cheapest', sample) : tr('{0} listed', sellers));
      } else {
        const estimate = result.estimate;
        price = estimate
          ? priceLine(estimate.price, result.currencies)
          : el('div', { class: 'price' }, tr('No prices shown'));
        const total = result.total >= 10000 ? tr('Over 10,000') : Number(result.total).toLocaleString(LOCALE);
        text = tr('{0} listed', total);
        if (estimate && estimate.sample > 1) {
          text +=
            ', ' +
            (estimate.sample >= result.total ? tr('middle price') : tr('middle of the {0} cheapest', estimate.sample));
        }
      }
      if (check.state === 'searching') text = tr('Searching again');
      if (check.state === 'limited') line.classList.add('warn');
      line.textContent = text;
      summary.replaceChildren(price, line);
      return;
    }
    const [title, said] = MESSAGES[check.state === 'unlearned' && check.lacking === true ? 'lacking' : check.state] || [
      '',
      '',
    ];
    const head = el('h2', { class: WARNED.has(check.state) ? 'warn' : '' }, tr(title));
    if (said === null) {
      summary.replaceChildren(head, el('div', { class: 'bar' }));
      return;
    }
    if (check.state === 'refused') line.textContent = told(check.message);
    else if (check.state === 'no_item' && PricePast.hasPast())
      line.textContent = tr(PICK_PAST, PriceState.view.shortcut);
    else if (said) line.textContent = tr(said, PriceState.view.shortcut);
    if (check.state === 'limited') line.classList.add('warn');
    line.classList.toggle('muted', !line.classList.contains('warn'));
    summary.replaceChildren(head, line);
  }

  // A command of the card that failed: its text takes the summary's line.
  function refused(id, error) {
    if (PriceState.shownId !== id || !card.classList.contains('open')) return;
    const line = $('summary').querySelector('.line');
    if (!line) return;
    line.className = 'line warn';
    line.textContent = told(error);
  }

  function countDown() {
    clock.stop();
    if (!PriceState.view || PriceState.view.shown === 'hidden' || document.hidden) return;
    const limited = PriceState.view.checks.filter((c) => c.state === 'limited');
    if (limited.length === 0) return;
    const tick = () => {
      for (const check of limited) {
        PriceRail.showWait(check);
        if (check.id === PriceState.shownId && card.classList.contains('open')) {
          const line = $('summary').querySelector('.line');
          if (line) setText(line, waitWords(Searches.secondsLeft(check.until), SEARCHES_AGAIN));
        }
      }
    };
    tick();
    clock.start(tick);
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

  // The next view is drawn even when it equals the last one taken.
  function takeAgain() {
    takenText = null;
  }

  return {
    clock,
    show,
    draw,
    hide,
    build: buildCard,
    buildSummary,
    countDown,
    resize,
    reveal,
    slideIn,
    home,
    refused,
    takeAgain,
  };
})();
