// What the two searching pages, the price window and the Market tab, draw
// alike: the list of saved and recent searches (its frame, its rows with
// their ribbon and rename box), the state of a ribbon, the button that
// visits a seller, and the countdown while the trade site makes a search
// wait. Each page says what its rows show and which commands they call.
'use strict';

const Searches = (() => {
  // The picture of the button that shows the searches list.
  const CLOCK = 'M10 3a7 7 0 1 1 0 14a7 7 0 1 1 0-14zM10 6v4l3 2';
  const BUBBLE = 'M3 4h14v9H9l-4 3v-3H3z';
  const ARROW = 'M5 15L15 5M8 5h7v7';

  // The frame of a searches list: the Saved/Recent switch, the warning
  // while the file can't be written, the list and its empty text. Made once
  // in `area`, then brought up to date; answers the rows of the shown tab
  // and the list element to fill.
  function frame(area, tab, searches, pickTab, emptyRecent) {
    if (!area.firstChild) {
      area.append(
        el(
          'div',
          { class: 'either tabs', role: 'group', 'aria-label': tr('Show') },
          el('button', { type: 'button', 'data-tab': 'saved', onclick: () => pickTab('saved') }, tr('Saved')),
          el('button', { type: 'button', 'data-tab': 'recent', onclick: () => pickTab('recent') }, tr('Recent')),
        ),
        el(
          'p',
          { class: 'unsaved warn' },
          tr("Your searches can't be saved. Check that your disk isn't full, then restart the app."),
        ),
        el('div', { class: 'list', role: 'list' }),
        el('p', { class: 'empty muted' }),
      );
    }
    const tabs = area.querySelector('.tabs');
    tabs.classList.toggle('second', tab === 'recent');
    for (const button of tabs.children) setAttr(button, 'aria-pressed', button.dataset.tab === tab);
    setShown(area.querySelector('.unsaved'), searches.unsaved === true);
    const rows = tab === 'saved' ? searches.saved : searches.recent;
    const empty = area.querySelector('.empty');
    setShown(empty, rows.length === 0);
    setText(empty, tab === 'saved' ? tr('Save a search with the ribbon to keep it here.') : emptyRecent);
    return { rows, list: area.querySelector('.list') };
  }

  // A ribbon that saves a search: pressed while it is saved; while it is
  // not, refused with `blocked` (a sentence saying why) or while Saved is
  // full.
  function ribbon(button, pressed, full, blocked) {
    const tip = pressed
      ? tr('Remove from Saved')
      : blocked
        ? blocked
        : full
          ? tr('Saved is full. Remove one first')
          : tr('Save this search');
    setAttr(button, 'aria-pressed', pressed);
    setAttr(button, 'aria-disabled', !pressed && (Boolean(blocked) || full));
    setAttr(button, 'aria-label', tip);
    setAttr(button, 'data-tip', tip);
  }

  // The list of saved and recent searches drawn in `area`, again and again:
  // a row keeps its elements while its entry stays listed, and when the
  // same tab of the same owner is drawn again, rows slide to their new
  // places and new ones fade in. What differs between the pages:
  //   emptyRecent(): the Recent tab's text while it is empty;
  //   pickTab(name): the player picks the Saved or Recent tab;
  //   open(entry): the row's search opens;
  //   keep(entry, on): keeps (on) or un-keeps the row's search;
  //   rename(entry, name): names the saved row;
  //   name(entry): the row's name; nameClass(entry), when given, the name's
  //     classes;
  //   cost(entry): the row's cost element;
  //   about(entry): what the search looks for, as text;
  //   league(): the league the page shows;
  //   removeLabel(): the name of a saved row's remove button;
  //   backToPen: a finished name box gives the focus to its pen, rather
  //     than just letting it go;
  //   settle(): the focus may have left a text box of the list.
  function list(area, options) {
    let kept = new Map();
    let drawnFor = null;

    function make(entry, saved) {
      const item = { node: null, key: null, entry, ribbon: null, pen: null };
      item.name = el('span', { class: 'name cut' });
      item.cost = el('span', { class: 'cost' });
      item.about = el('span', { class: 'about cut' });
      item.when = el('span', { class: 'when' });
      const open = el(
        'button',
        { type: 'button', class: 'open', onclick: () => options.open(item.entry) },
        item.name,
        item.cost,
        item.about,
        item.when,
      );
      const tools = [];
      if (saved) {
        item.pen = el('button', {
          type: 'button',
          class: 'icon pen',
          'aria-label': tr('Rename'),
          'data-tip': tr('Rename'),
          onclick: () => rename(item),
        });
        item.pen.append(icon(PEN));
        const remove = el('button', {
          type: 'button',
          class: 'icon remove',
          'aria-label': options.removeLabel(),
          'data-tip': tr('Remove. It moves to Recent'),
          onclick: () => options.keep(item.entry, false),
        });
        remove.append(icon(CROSS));
        tools.push(item.pen, remove);
      } else {
        item.ribbon = el('button', {
          type: 'button',
          class: 'icon ribbon',
          onclick: () => {
            const button = item.ribbon;
            if (button.getAttribute('aria-disabled') === 'true') return;
            options.keep(item.entry, button.getAttribute('aria-pressed') !== 'true');
          },
        });
        item.ribbon.append(icon(RIBBON));
        tools.push(item.ribbon);
      }
      item.node = el('div', { class: 'kept', role: 'listitem' }, open, ...tools);
      return item;
    }

    function fill(item, entry, full) {
      const key = JSON.stringify([entry, options.league(), full]);
      if (key === item.key) return;
      item.key = key;
      item.entry = entry;
      setText(item.name, options.name(entry));
      if (options.nameClass) setAttr(item.name, 'class', options.nameClass(entry));
      const cost = options.cost(entry);
      item.cost.replaceWith(cost);
      item.cost = cost;
      setText(item.about, options.about(entry));
      const when = whenOf(entry, options.league());
      item.when.replaceWith(when);
      item.when = when;
      if (item.ribbon) ribbon(item.ribbon, Boolean(entry.saved), full);
    }

    // A name box over the row: Enter or leaving keeps the name, Escape drops it.
    function rename(item) {
      if (item.node.querySelector('.rename')) return;
      const was = options.name(item.entry);
      const box = el('input', { type: 'text', class: 'rename', maxlength: 40, 'aria-label': tr('Name') });
      box.value = was;
      item.node.append(box);
      animate(box, { opacity: 0 }, { opacity: 1 }, 120);
      box.focus();
      box.select();
      let done = false;
      const finish = async (keep) => {
        if (done) return;
        done = true;
        const name = box.value;
        if (keep && name.trim() !== was) options.rename(item.entry, name);
        if (options.backToPen) {
          if (item.pen.isConnected) item.pen.focus();
        } else if (document.activeElement === box) {
          box.blur();
        }
        await animate(box, { opacity: 1 }, { opacity: 0 }, 120);
        box.remove();
        if (options.settle) options.settle();
      };
      box.addEventListener('keydown', (e) => {
        if (e.key === 'Enter' || e.key === 'Escape') {
          e.preventDefault();
          finish(e.key === 'Enter');
        }
      });
      box.addEventListener('blur', () => finish(true));
    }

    return {
      // Draws the rows of `tab`; `owner` names what the list is drawn for
      // beside its tab (the price window's check), so that a list drawn for
      // another starts afresh.
      draw(tab, searches, owner) {
        const { rows, list: node } = frame(area, tab, searches, options.pickTab, options.emptyRecent());
        const now = JSON.stringify([tab, owner === undefined ? null : owner]);
        const stays = drawnFor === now;
        const tops = stays
          ? new Map([...kept].map(([id, item]) => [id, item.node.getBoundingClientRect().top]))
          : new Map();
        if (!stays) {
          kept = new Map();
          node.replaceChildren();
          drawnFor = now;
        }
        const ids = new Set(rows.map((r) => r.id));
        for (const [id, item] of [...kept]) {
          if (ids.has(id)) continue;
          if (options.settle && item.node.contains(document.activeElement)) options.settle();
          item.node.remove();
          kept.delete(id);
        }
        rows.forEach((entry, place) => {
          let item = kept.get(entry.id);
          if (!item) {
            item = make(entry, tab === 'saved');
            kept.set(entry.id, item);
          }
          if (node.children[place] !== item.node) node.insertBefore(item.node, node.children[place] || null);
          fill(item, entry, Boolean(searches.full));
        });
        if (!stays) return;
        for (const [id, item] of kept) {
          const was = tops.get(id);
          const top = item.node.getBoundingClientRect().top;
          if (was === undefined) animate(item.node, { opacity: 0 }, { opacity: 1 }, 200);
          else if (was !== top)
            animate(item.node, { transform: 'translateY(' + (was - top) + 'px)' }, { transform: 'none' }, 200);
        }
      },
      // Rows measured while the list was away have no place to slide from:
      // the next draw starts afresh.
      forget() {
        drawnFor = null;
      },
    };
  }

  // The button that visits a listing's seller: a whisper when the listing
  // has one, else the item on the trade site. `go()` runs the visit, a
  // refusal goes to `refused(error)`. The button starts off when `disabled`,
  // is off while the visit runs, then on again unless `after()` says
  // otherwise.
  function visitButton(listing, { go, refused, disabled = false, after = () => false }) {
    const tip = listing.whisper
      ? tr('Write to this seller. The message is filled in, you press Enter')
      : tr('Open this item on the trade site, then click Travel to Hideout there');
    const button = el('button', { type: 'button', class: 'icon visit', 'data-tip': tip, 'aria-label': tip, disabled });
    button.append(icon(listing.whisper ? BUBBLE : ARROW));
    button.addEventListener('click', async () => {
      button.disabled = true;
      try {
        await go();
      } catch (e) {
        refused(e);
      }
      button.disabled = after();
    });
    return button;
  }

  // The countdown while the trade site makes a search wait: `start(tick)`
  // runs `tick` every half second until `stop()` or the next start.
  function countdown() {
    let timer = 0;
    return {
      start(tick) {
        clearInterval(timer);
        timer = setInterval(tick, 500);
      },
      stop() {
        clearInterval(timer);
        timer = 0;
      },
    };
  }

  // The whole seconds until `until` (ms since 1970), at least one.
  function secondsLeft(until) {
    return Math.max(1, Math.ceil((Number(until) - Date.now()) / 1000));
  }

  return { CLOCK, frame, ribbon, list, visitButton, countdown, secondsLeft };
})();
