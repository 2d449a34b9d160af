// The mods of a waystone, each a button that marks it as one the player
// avoids on every waystone.
'use strict';

const PriceMods = (() => {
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
    const on = lines.length > 0 && !PricePast.listing;
    if (area.hidden === on) PriceState.touched = true;
    setShown(area, on);
    if (!on) return;
    const key = JSON.stringify([check.id, lines]);
    const fresh = key !== PriceState.drawn.mods;
    if (fresh) {
      PriceState.drawn.mods = key;
      PriceState.touched = true;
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
    const avoided = new Set(Array.isArray(PriceState.view.avoid) ? PriceState.view.avoid : []);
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
      if (PriceState.shownId === id) {
        hint.className = 'hint muted';
        hint.textContent = tr("Click the mods you avoid. They're marked on every waystone.");
      }
    } catch (e) {
      if (PriceState.shownId === id) {
        hint.className = 'hint warn';
        hint.textContent = told(e);
      }
    } finally {
      avoiding = false;
    }
  }

  return { build: buildMods };
})();
