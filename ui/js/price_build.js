// How the item fits the player's build: the mods the build wants that it
// has, and the button that says the player wears it.
'use strict';

const PriceBuild = (() => {
  // The check whose price_wear call runs.
  let wearing = null;

  // Rebuilt only when the check or its fit changed; for the same check the
  // button keeps the focus and alone fades in.
  function buildFit(check) {
    const area = $('build');
    const fit = check.build && typeof check.build === 'object' ? check.build : null;
    const on = Boolean(fit) && !PricePast.listing;
    if (area.hidden === on) PriceState.touched = true;
    setShown(area, on);
    if (!on) return;
    const key = JSON.stringify([check.id, fit]);
    if (key === PriceState.drawn.build) return;
    const again = PriceState.drawn.buildId === check.id;
    const focused = again && (area.contains(document.activeElement) || wearing === check.id);
    PriceState.drawn.build = key;
    PriceState.drawn.buildId = check.id;
    PriceState.touched = true;
    const mods = Array.isArray(fit.mods) ? fit.mods : [];
    const head = el('div', { class: 'head' }, el('h3', {}, tr('Fits your build')));
    if (mods.length > 0) {
      head.append(
        el('span', { class: fit.have >= fit.of ? 'have whole' : 'have warn' }, tr('{0} of {1}', fit.have, fit.of)),
      );
    }
    const note = el('p', { class: 'note muted' }, [fit.build, fit.stage].filter((t) => t).join(', '));
    const wants = el(
      'ul',
      { class: 'wants' },
      mods.map((m) =>
        el(
          'li',
          { class: m.met ? 'met' : '' },
          el('span', { class: m.met ? 'mark on' : 'mark' }),
          el('span', {}, m.text),
        ),
      ),
    );
    const wear = el(
      'button',
      { type: 'button', class: 'btn wear', 'aria-pressed': String(Boolean(fit.worn)) },
      fit.worn ? tr('You wear this') : tr('I wear this now'),
    );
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

  return { build: buildFit };
})();
