// The skill bar of the Auto helper tab: eight slots, the panel of the
// picked slot, the slot states and pictures.
'use strict';

// The keys of the game's skill slots until the backend tells the player's own.
const DEFAULT_SKILL_KEYS = [0x01, 0x05, 0x02, 0x51, 0x45, 0x52, 0x54, 0x46];

const SkillBar = (() => {
  // The keys of the eight slots, the game's own once the backend told them.
  let keys = DEFAULT_SKILL_KEYS.slice();
  // The rules of the slots not saved yet, by slot.
  let spares = {};
  // The slot whose panel shows, null before the first pick.
  let picked = null;
  // The state text of the picked slot as last shown.
  let shownState = null;
  // The picture drawn in each slot.
  const drawnPictures = [];
  // Whether the slot pictures are watched: from the start's skill keys on.
  let watching = false;

  const SLOT_COUNT = 8;
  const SHORT_KEYS = { 0x01: 'Left', 0x02: 'Right', 0x04: 'Middle', 0x05: 'M4', 0x06: 'M5' };
  const SKILL_STATES = { ready: 'Ready', cooling: 'On cooldown', dim: "Can't be used now" };
  const SKILL_PICTURES_MS = 1000;

  const keyOf = (slot) => keys[slot] || 0x31 + slot;
  const savedRule = (slot) => (App.cfg ? App.cfg.rules.find((r) => skillOf(r) === slot) : undefined);
  function ruleOf(slot) {
    const own = savedRule(slot);
    if (own) return own;
    if (!spares[slot]) {
      spares[slot] = {
        id: 'skill-' + (slot + 1),
        name: 'Skill ' + (slot + 1),
        enabled: true,
        key: keyOf(slot),
        mode: 'alert_only',
        sound: 'bell',
        cooldown_ms: 1000,
        debounce_ticks: 1,
        condition: { kind: 'skill', slot },
      };
    }
    return spares[slot];
  }
  const watched = (slot) => savedRule(slot) !== undefined;
  const shortKey = (rule) => (rule.key in SHORT_KEYS ? tr(SHORT_KEYS[rule.key]) : keyName(rule));

  const slots = [];
  for (let i = 0; i < SLOT_COUNT; i++) {
    const canvas = el('canvas', { width: '1', height: '1' });
    const label = el('span', { class: 'slot-key' });
    const button = el(
      'button',
      { class: 'skill-slot', type: 'button', 'aria-pressed': 'false', onclick: () => pick(i) },
      canvas,
      el('span', { class: 'corner', 'aria-hidden': 'true' }),
      label,
    );
    slots.push({ button, canvas, label });
  }

  const title = el('h3');
  const stateText = el('p', { class: 'state muted', 'aria-live': 'polite' });
  const banSlot = el('div', { class: 'slot' });
  openSlot(banSlot, false);
  const rule = () => ruleOf(picked);
  const edited = () => {
    if (!watched(picked)) {
      watch(picked, true);
      return;
    }
    saveSoon();
    refreshAll();
  };
  const key = ruleKey(rule, edited);
  const mode = modeChoice(rule, () => banSlot, edited);
  // Picking the chosen mode again on a slot not watched watches it.
  mode.addEventListener('click', (e) => {
    const b = e.target.closest('[role="radio"]');
    if (b && b.getAttribute('aria-checked') === 'true' && !watched(picked)) watch(picked, true);
  });
  const sound = soundChoice(rule, edited);
  const watchSwitch = toggle(tr('Watch this skill'), (on) => watch(picked, on));
  const part = el(
    'div',
    { class: 'skill-settings' },
    el('p', { class: 'muted' }, tr('Triggers when its cooldown ends')),
    field(tr('Key'), key),
    mode,
    sound,
  );
  const panel = el(
    'div',
    { class: 'skill-panel' },
    title,
    stateText,
    part,
    field(tr('Watch this skill'), watchSwitch),
    banSlot,
  );

  function watch(slot, on) {
    const r = ruleOf(slot);
    if (on && !App.cfg.rules.includes(r) && !roomForRule()) return;
    spares[slot] = r;
    App.cfg.rules = App.cfg.rules.filter((x) => x !== r);
    if (on) App.cfg.rules.push(r);
    saveSoon();
    refreshAll();
  }

  function pick(slot) {
    refuseBan();
    const first = picked === null;
    const from = picked;
    picked = slot;
    shownState = null;
    redraw();
    if (!first && from !== slot) {
      const dir = slot > from ? 1 : -1;
      animate(
        panel,
        { transform: 'translateX(' + 16 * dir + 'px)', opacity: 0 },
        { transform: 'none', opacity: 1 },
        200,
      );
    }
  }

  function redraw() {
    if (!App.cfg) return;
    if (picked === null) {
      const first = App.cfg.rules.map(skillOf).find((s) => s !== null);
      picked = first === undefined ? 5 : first;
    }
    slots.forEach((s, i) => {
      const r = ruleOf(i);
      s.label.textContent = shortKey(r);
      s.button.setAttribute('aria-label', tr('Skill on {0}', keyName(r)));
      s.button.setAttribute('aria-pressed', String(i === picked));
      s.button.classList.toggle('watched', watched(i));
    });
    const r = rule();
    title.textContent = tr('Skill on {0}', keyName(r));
    watchSwitch.set(watched(picked));
    part.classList.toggle('idle', !watched(picked));
    key.show();
    mode.show();
    sound.show();
    showStates();
  }

  function showStates() {
    const states = isPlaying() && App.status ? App.status.skills || [] : [];
    const state = picked === null ? undefined : states[picked];
    if (state === shownState) return;
    shownState = state;
    swapText(stateText, state in SKILL_STATES ? tr(SKILL_STATES[state]) : '');
    stateText.classList.toggle('ready', state === 'ready');
  }

  function drawPicture(slot, picture) {
    if (drawnPictures[slot] === picture) return;
    drawnPictures[slot] = picture;
    const bytes = Uint8Array.from(atob(picture), (c) => c.charCodeAt(0));
    const side = Math.floor(Math.sqrt(bytes.length / 3));
    if (side <= 0) return;
    const { canvas, button } = slots[slot];
    canvas.width = side;
    canvas.height = side;
    const image = new ImageData(side, side);
    for (let p = 0; p < side * side; p++) {
      image.data[p * 4] = bytes[p * 3];
      image.data[p * 4 + 1] = bytes[p * 3 + 1];
      image.data[p * 4 + 2] = bytes[p * 3 + 2];
      image.data[p * 4 + 3] = 255;
    }
    canvas.getContext('2d').putImageData(image, 0, 0);
    button.classList.add('seen');
  }

  const showPictures = loopWhile(
    () => watching && App.view === 'live' && !document.hidden && isPlaying(),
    async () => {
      let list = [];
      try {
        list = (await invoke('skills_view')) || [];
      } catch (_) {
        list = [];
      }
      list.slice(0, SLOT_COUNT).forEach((entry, i) => {
        slots[i].button.classList.toggle('empty', Boolean(entry.empty));
        if (entry.picture) drawPicture(i, entry.picture);
      });
    },
    SKILL_PICTURES_MS,
  );

  // Called once the page has started: the game's own keys, then the slot
  // pictures.
  async function start() {
    try {
      const got = await invoke('skill_keys');
      if (Array.isArray(got) && got.length === SLOT_COUNT) keys = got.slice();
    } catch (_) {
      // The default keys stay.
    }
    spares = {};
    try {
      await learnKeys(keys.map((k, i) => ({ key: k || 0x31 + i })));
    } catch (e) {
      console.warn('key names', e);
    }
    redraw();
    watching = true;
    showPictures();
  }

  $('skills').append(
    el('h2', {}, tr('Skills')),
    el(
      'div',
      { class: 'skill-row' },
      el(
        'div',
        { class: 'skill-bar' },
        slots.map((s) => s.button),
      ),
      panel,
    ),
  );
  refreshers.push(redraw);
  return { pick, ruleOf, showStates, start };
})();
