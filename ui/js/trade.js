// How trade data looks on every page: short labels, numbers, prices with
// their coins, ages, the cost and age of a kept search, filter limits, icons.
'use strict';

const Trade = (() => {
  // Short stat labels: the first pattern found in a stat's text gives its label.
  const LABELS = [
    [/energy shield/i, 'ES'],
    [/rarity/i, 'Rarity'],
    [/movement speed/i, 'Speed'],
    [/attack speed/i, 'Attack'],
    [/cast speed/i, 'Cast'],
    [/critical/i, 'Crit'],
    [/fire/i, 'Fire'],
    [/cold/i, 'Cold'],
    [/lightning/i, 'Light'],
    [/chaos/i, 'Chaos'],
    [/physical/i, 'Phys'],
    [/elemental res|all .*resist/i, 'Res'],
    [/strength/i, 'Str'],
    [/dexterity/i, 'Dex'],
    [/intelligence/i, 'Int'],
    [/attributes/i, 'Attr'],
    [/spirit/i, 'Spirit'],
    [/mana/i, 'Mana'],
    [/life/i, 'Life'],
    [/evasion/i, 'Evasion'],
    [/armour/i, 'Armour'],
    [/accuracy/i, 'Acc'],
    [/stun/i, 'Stun'],
    [/level of/i, 'Level'],
    [/damage/i, 'Damage'],
    [/speed/i, 'Speed'],
  ];

  const FACT_LABELS = {
    dps: 'DPS',
    pdps: 'Phys',
    edps: 'Elem',
    ar: 'Armour',
    ev: 'Evasion',
    es: 'ES',
    ward: 'Ward',
    block: 'Block',
    spirit: 'Spirit',
    crit: 'Crit',
    aps: 'Speed',
  };

  const KINDS = {
    pseudo: 'Pseudo',
    explicit: 'Explicit',
    implicit: 'Implicit',
    fractured: 'Fractured',
    crafted: 'Crafted',
    enchant: 'Enchant',
    rune: 'Augment',
    desecrated: 'Desecrated',
    sanctum: 'Sanctum',
    skill: 'Skill',
  };

  const PEN = 'M3 17l1-4L13 4l3 3-9 9z';
  const CROSS = 'M5 5l10 10M15 5L5 15';
  const RIBBON = 'M5 2h10v16l-5-4-5 4z';

  function number(v) {
    const n = Number(v);
    // Number() of a fixed text drops the trailing zeros.
    const short = Math.abs(n) < 0.1 ? Number(n.toPrecision(2)) : Number(n.toFixed(2));
    return String(short === 0 ? 0 : short);
  }

  // The tables keep these labels within 7 characters, so a translation is
  // shown whole; only the word taken from the stat's English text is cut.
  function label(text) {
    const t = String(text);
    const found = LABELS.find(([pattern]) => pattern.test(t));
    if (found) return tr(found[1]);
    const word = t.match(/\b[A-Z][a-z]+/);
    return word ? word[0].slice(0, 7) : tr('Mod');
  }

  function capital(text) {
    const t = String(text);
    return t.charAt(0).toUpperCase() + t.slice(1);
  }

  function downward(filter) {
    return Boolean(filter && filter.lower);
  }

  function icon(path, box) {
    const size = box || 20;
    const ns = 'http://www.w3.org/2000/svg';
    const svg = document.createElementNS(ns, 'svg');
    svg.setAttribute('viewBox', '0 0 ' + size + ' ' + size);
    svg.setAttribute('aria-hidden', 'true');
    const p = document.createElementNS(ns, 'path');
    p.setAttribute('d', path);
    svg.append(p);
    return svg;
  }

  function age(time) {
    const at = typeof time === 'number' ? time : Date.parse(time);
    if (time === null || time === undefined || time === '' || !Number.isFinite(at)) return '';
    const minutes = Math.max(0, (Date.now() - at) / 60000);
    if (minutes < 60) return tr('{0} min', Math.max(1, Math.round(minutes)));
    if (minutes < 1440) return tr('{0} h', Math.round(minutes / 60));
    if (minutes < 43200) return tr('{0} d', Math.round(minutes / 1440));
    return tr('{0} mo', Math.round(minutes / 43200));
  }

  // A wait of `seconds` in the unit a player reads it in: seconds up to two
  // minutes, minutes up to two hours, hours up to two days, then days, always
  // rounded up. `say` gives the sentence of each unit in that order.
  function waitWords(seconds, say) {
    const steps = [
      [2 * 86400, 86400, 3],
      [2 * 3600, 3600, 2],
      [120, 60, 1],
    ];
    for (const [from, unit, at] of steps) if (seconds >= from) return say[at](Math.ceil(seconds / unit));
    return say[0](seconds);
  }

  const SEARCHES_AGAIN = [
    (n) => tr('Searches again in {0} s.', n),
    (n) => tr('Searches again in {0} min.', n),
    (n) => tr('Searches again in {0} h.', n),
    (n) => tr('Searches again in {0} d.', n),
  ];

  function money(price, currencies) {
    const known = currencies ? currencies[price.currency] : undefined;
    const name = known
      ? String(known.name)
          .replace(/ Orb$/, '')
          .replace(/^Orb of /, '')
      : price.currency;
    return { text: number(price.amount) + ' ' + name, image: known ? known.image : undefined };
  }

  function coin(image) {
    if (!image) return el('span', { class: 'coin' });
    const img = el('img', { class: 'coin', src: image, alt: '' });
    // A picture that cannot load keeps its place: the sellers' tables lay out
    // cell by cell, and WebKit takes a hidden cell out of the grid.
    img.addEventListener('error', () => (img.style.visibility = 'hidden'));
    return img;
  }

  function costOf(answer) {
    if (!answer) return el('span', { class: 'cost quiet' }, tr('Not searched yet'));
    if (!answer.price) {
      return el('span', { class: 'cost quiet' }, answer.total > 0 ? tr('No price') : tr('None listed'));
    }
    const shown = money(answer.price, answer.currency ? { [answer.price.currency]: answer.currency } : null);
    return el('span', { class: 'cost' }, coin(shown.image), shown.text);
  }

  function whenOf(entry, league) {
    const last = entry && entry.last;
    if (!last) return el('span', { class: 'when' });
    const lead = last.league && last.league !== league ? last.league + ', ' : '';
    const before = entry.before;
    if (!before || !before.price || !last.price) {
      return el('span', { class: 'when' }, lead + tr('{0} ago', age(last.at)));
    }
    const same = before.price.currency === last.price.currency;
    const was = same
      ? number(before.price.amount)
      : money(before.price, before.currency ? { [before.price.currency]: before.currency } : null).text;
    const trend = same ? (last.price.amount > before.price.amount ? 'up' : 'down') : '';
    return el('span', { class: trend ? 'when ' + trend : 'when' }, lead + tr('was {0}, {1} ago', was, age(before.at)));
  }

  function wantedBy(filter, text) {
    const has = (v) => v !== undefined && v !== null && v !== '';
    let lo = filter.min;
    let hi = filter.max;
    if (downward(filter)) {
      lo = has(filter.max) ? -filter.max : null;
      hi = has(filter.min) ? -filter.min : null;
    }
    if (!has(lo) && !has(hi)) return text;
    if (!has(lo)) return tr('up to {0}', number(hi)) + ' ' + text;
    if (!has(hi)) return number(lo) + '+ ' + text;
    if (Number(lo) === Number(hi)) return number(lo) + ' ' + text;
    return number(lo) + '-' + number(hi) + ' ' + text;
  }

  return {
    LABELS,
    FACT_LABELS,
    KINDS,
    PEN,
    CROSS,
    RIBBON,
    SEARCHES_AGAIN,
    number,
    label,
    capital,
    icon,
    age,
    waitWords,
    money,
    coin,
    costOf,
    whenOf,
    wantedBy,
  };
})();

const {
  LABELS,
  FACT_LABELS,
  KINDS,
  PEN,
  CROSS,
  RIBBON,
  SEARCHES_AGAIN,
  number,
  label,
  capital,
  icon,
  age,
  waitWords,
  money,
  coin,
  costOf,
  whenOf,
  wantedBy,
} = Trade;
