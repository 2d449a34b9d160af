// What the parts of the price window share: the view the backend sent, the
// check the card shows, the per-check memory of searches and results, and
// what each part of the card was last drawn from.
'use strict';

const PriceState = (() => {
  // The view last taken; PriceCard.show sets it.
  let view = null;
  // The id of the check the card shows; PriceCard sets it as it builds the
  // card and clears it as the card closes.
  let shownId = null;
  // Per-check memory, by check id. The working copy of each check's search:
  // PriceCard.show takes it from a view, the filters and the finder change it.
  const edits = new Map();
  // The last result of each check, kept while it searches again;
  // PriceCard.show keeps it.
  const found = new Map();
  // What each part was last drawn from, so an unchanged part is not redrawn:
  // each part keeps its own key here, PriceCard clears them all on close.
  const drawn = { title: '', summary: '', sellers: '', actions: '' };
  // Set when a new view changed something drawn, so the card is measured:
  // every part sets it, PriceCard clears and reads it.
  let touched = false;
  // Set while the window is hidden and a view waits to be drawn: PriceCard
  // and PricePast set it, PriceCard.draw clears it.
  let owed = false;

  // Currency pictures come from the game's image host and nowhere else.
  const IMAGE_ORIGIN = 'https://web.poecdn.com/';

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

  return {
    get view() {
      return view;
    },
    set view(next) {
      view = next;
    },
    get shownId() {
      return shownId;
    },
    set shownId(id) {
      shownId = id;
    },
    edits,
    found,
    drawn,
    get touched() {
      return touched;
    },
    set touched(on) {
      touched = on;
    },
    get owed() {
      return owed;
    },
    set owed(on) {
      owed = on;
    },
    pending,
    itemless,
    same,
    active,
    byId,
    picture,
  };
})();
