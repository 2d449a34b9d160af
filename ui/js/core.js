// The page model of the player's settings and the controls the tabs are
// built from. Loaded by the main and overlay pages after lang and kit.
'use strict';

const Core = (() => {
  // The page's model of the program: the settings (cfg) and their revision,
  // the last status, the leagues, the key names and the shown tab. Every
  // page script reads and changes it.
  const App = {
    cfg: null,
    revision: 0,
    status: null,
    leagues: [],
    keys: {},
    view: 'live',
  };
  // The amounts read from the screen, by part, each with the time it was read.
  const amounts = { life: null, mana: null, shield: null };
  // What redraws each tab from App; the tab scripts add theirs.
  const refreshers = [];
  // The pending save's timer, 0 when none is pending.
  let saveTimer = 0;
  // The answer of the open key-pressing question, null when none is open.
  let banAnswer = null;
  // The note pictures by name, each a promise of its object URL.
  const pictures = new Map();
  // The wake functions of the picture loops.
  const loops = [];
  // The timer that hides the toast.
  let toastTimer = 0;
  // Until when a pointer button's release after a key pick is swallowed.
  let mouseHoldUntil = 0;

  // Amounts read from the screen, kept a while so that one odd read does not
  // make the shown number jump. Kept for every status, equal ones too: they
  // tell that the amount is still read.
  const AMOUNT_KEPT_MS = 1000;
  const AMOUNT_OFF_BY = 0.1;
  const SAVE_MS = 350;

  // Tuning of the globe conditions the pages create.
  const TUNING = {
    strip_width: 0.3,
    min_row_coverage: 0.35,
    max_gap_rows: 4,
    top_inset: 0,
    bottom_inset: 0.04,
    pale_top: 0.07,
  };

  const UNREAD = { value: null, hit: false };

  const SOUNDS = [
    ['bell', 'Bell'],
    ['chime', 'Chime'],
    ['drop', 'Water drop'],
    ['harp', 'Harp'],
    ['coin', 'Coin'],
    ['heart', 'Heartbeat'],
  ];

  // Pointer button number to key code; the primary button cannot be taken.
  const MOUSE_KEYS = { 1: 0x04, 2: 0x02, 3: 0x05, 4: 0x06 };
  const MODIFIERS = ['Control', 'Alt', 'Shift', 'Meta', 'AltGraph'];
  // The most rules a settings record keeps; the backend refuses more.
  const MOST_RULES = 200;
  const SHIFT_BIT = 0x100;
  const CTRL_BIT = 0x200;
  const ALT_BIT = 0x400;
  const CODES = {
    Backquote: '`',
    Minus: '-',
    Equal: '=',
    BracketLeft: '[',
    BracketRight: ']',
    Semicolon: ';',
    Quote: "'",
    Comma: ',',
    Period: '.',
    Slash: '/',
    Backslash: '\\',
  };

  // Rules and conditions.

  function main(condition) {
    if (condition && (condition.kind === 'all' || condition.kind === 'any')) {
      const list = condition[condition.kind] || [];
      return list.length ? list[0] : condition;
    }
    return condition;
  }

  function shieldLimit(condition) {
    if (!condition || condition.kind !== 'all') return null;
    const second = (condition.all || [])[1];
    return second && second.kind === 'globe' && second.globe === 'energy_shield' ? second : null;
  }

  function level(rule) {
    return main(rule.condition).below;
  }

  function skillOf(rule) {
    const c = rule && rule.condition;
    return c && c.kind === 'skill' ? c.slot : null;
  }

  function presses(mode) {
    return mode === 'auto_press' || mode === 'both';
  }

  function sounds(mode) {
    return mode === 'alert_only' || mode === 'both';
  }

  function acts(rule) {
    return Boolean(rule.enabled) && rule.mode !== 'disabled';
  }

  function tint(rule) {
    const c = main(rule.condition);
    const globe = c && c.kind === 'globe' ? c.globe : null;
    return ['life', 'mana', 'energy_shield'].includes(globe) ? 'var(--' + globe + ')' : 'var(--other)';
  }

  function shieldFirst(condition, on) {
    if (!on) return condition;
    return {
      kind: 'all',
      all: [condition, { kind: 'globe', globe: 'energy_shield', below: 0.1, tuning: { ...TUNING } }],
    };
  }

  // Asks the backend for the display name of every key not known yet, one
  // after the other; a failure stops the rest and goes to the caller.
  async function learnKeys(rules) {
    for (const rule of rules) {
      const vk = rule.key;
      if (vk === undefined || vk === null || vk in App.keys) continue;
      let name = await invoke('format_key', { vk });
      for (const click of ['Left click', 'Right click', 'Middle click']) {
        if (name.includes(click)) name = name.replace(click, tr(click));
      }
      App.keys[vk] = name;
    }
  }

  // Whether one more rule may be kept; says why not when it may not.
  function roomForRule() {
    if (App.cfg.rules.length < MOST_RULES) return true;
    toast(tr('You can keep at most {0} triggers. Delete some, then try again.', MOST_RULES), true);
    return false;
  }

  function keyName(rule) {
    const name = App.keys[rule.key];
    return name === undefined ? '' : name;
  }

  function nameOf(rule) {
    return skillOf(rule) !== null ? tr('Skill on {0}', keyName(rule)) : given(rule.name);
  }

  function isPlaying() {
    return Boolean(App.status) && App.status.game_state === 'playing';
  }

  // Screen amounts.

  // Whether a kept amount changed or was let go.
  function keepAmounts(status) {
    const read = (status && status.amounts) || {};
    const now = Date.now();
    const playing = Boolean(status) && status.game_state === 'playing';
    let changed = false;
    for (const part of ['life', 'mana', 'shield']) {
      const got = read[part];
      const kept = amounts[part];
      const taken = Boolean(got) && (!kept || got.max === kept.max);
      if (taken) {
        changed = changed || !kept || kept.now !== got.now;
        amounts[part] = { now: got.now, max: got.max, at: now };
      } else if (kept && (!playing || now - kept.at > AMOUNT_KEPT_MS)) {
        amounts[part] = null;
        changed = true;
      }
    }
    return changed;
  }

  function shareOf(amount) {
    return clamp(amount.now / Math.max(1, amount.max), 0, 1);
  }

  function amountFor(globe, seen) {
    const kept = amounts[globe === 'energy_shield' ? 'shield' : globe];
    if (!kept) return null;
    if (seen !== null && seen !== undefined && Math.abs(seen - shareOf(kept)) > AMOUNT_OFF_BY) return null;
    if (kept.now > 2 * kept.max) return null;
    return kept;
  }

  function levelFor(globe, seen) {
    const amount = amountFor(globe, seen);
    return amount ? shareOf(amount) : seen;
  }

  function reading(rule) {
    const c = main(rule.condition);
    if (c && c.kind === 'globe' && c.globe === 'energy_shield') {
      const hud = App.cfg && App.cfg.hud;
      if (!hud || hud.es !== true) return UNREAD;
    }
    const found = App.status && (App.status.rules || []).find((r) => r.id === rule.id);
    return found || UNREAD;
  }

  // Settings.

  async function reload() {
    const revision = await invoke('config_revision');
    const cfg = await invoke('get_config');
    const spares = typeof Live === 'undefined' ? [] : Live.LIVE.map((trigger) => ({ key: trigger.key }));
    try {
      await learnKeys([...(cfg.rules || []), ...spares]);
    } catch (e) {
      console.warn('key names', e);
    }
    App.revision = revision;
    App.cfg = cfg;
  }

  async function save() {
    try {
      await invoke('save_config', { config: App.cfg, revision: App.revision });
      return true;
    } catch (e) {
      toast(told(e), true);
      return false;
    }
  }

  function saveSoon() {
    clearTimeout(saveTimer);
    saveTimer = setTimeout(flushSave, SAVE_MS);
  }

  function savePending() {
    return saveTimer !== 0;
  }

  // Drops a pending save without sending it.
  function dropSave() {
    clearTimeout(saveTimer);
    saveTimer = 0;
  }

  async function flushSave() {
    if (!saveTimer) return true;
    dropSave();
    if (await save()) return true;
    try {
      await reload();
    } catch (e) {
      console.warn('reload', e);
    }
    refreshAll();
    return false;
  }

  function refreshAll() {
    for (const refresh of refreshers) refresh();
  }

  const pause = (ms) => new Promise((ok) => setTimeout(ok, ms));

  // Loops that ask the backend for pictures. Each runs only while what it
  // draws can be seen and stops otherwise, with no timer left; wakeLoops
  // starts again those that may run, after anything that can change that.
  function loopWhile(wanted, step, ms) {
    let running = false;
    const wake = async () => {
      if (running || !wanted()) return;
      running = true;
      try {
        while (wanted()) {
          await step();
          await pause(ms);
        }
      } finally {
        running = false;
      }
    };
    loops.push(wake);
    return wake;
  }

  function wakeLoops() {
    for (const wake of loops) wake();
  }

  // Messages.

  function toast(text, bad) {
    const box = $('toast');
    if (!box) return;
    box.textContent = text;
    box.classList.toggle('bad', Boolean(bad));
    box.classList.add('on');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => box.classList.remove('on'), bad ? 6000 : 2400);
  }

  function ask(title, text, options) {
    const dialog = $('ask');
    $('ask-title').textContent = title;
    $('ask-text').textContent = text;
    const row = $('ask-buttons');
    return new Promise((settle) => {
      let picked = null;
      row.replaceChildren(
        ...options.map(([name, kind], i) =>
          el(
            'button',
            {
              class: 'btn ' + (kind || ''),
              type: 'button',
              onclick: () => {
                picked = i;
                dialog.close();
              },
            },
            name,
          ),
        ),
      );
      dialog.addEventListener('close', () => settle(picked), { once: true });
      dialog.showModal();
    });
  }

  function openSlot(slot, open) {
    slot.classList.toggle('open', Boolean(open));
    setInert(slot, !open);
  }

  function askToPress(slot, name) {
    if (banAnswer) banAnswer(false);
    return new Promise((settle) => {
      const answer = (yes) => {
        if (banAnswer !== answer) return;
        banAnswer = null;
        openSlot(slot, false);
        settle(yes);
      };
      banAnswer = answer;
      // The slot's own child folds to no height; the notice's frame is inside it.
      slot.replaceChildren(
        el(
          'div',
          {},
          el(
            'div',
            { class: 'notice danger', role: 'alert' },
            el('h3', {}, tr('Pressing keys can get you banned')),
            el(
              'p',
              {},
              tr("The game's makers count automatic flasks as botting. With a sound, you press the key yourself."),
            ),
            el(
              'div',
              { class: 'bar-row' },
              el('button', { class: 'btn gold', type: 'button', onclick: () => answer(false) }, tr("Don't press keys")),
              el(
                'button',
                { class: 'btn danger', type: 'button', onclick: () => answer(true) },
                name ? tr('Let the app press {0}', name) : tr('Let the app press keys'),
              ),
            ),
          ),
        ),
      );
      requestAnimationFrame(() => {
        if (banAnswer !== answer) return;
        openSlot(slot, true);
        setTimeout(() => {
          if (banAnswer !== answer) return;
          slot.scrollIntoView({ block: 'nearest', behavior: stillness.matches ? 'auto' : 'smooth' });
        }, 240);
      });
    });
  }

  // Answers an open key-pressing question with no.
  function refuseBan() {
    if (banAnswer) banAnswer(false);
  }

  // Controls.

  function choice(labelText, options, pick) {
    const marker = el('span', { class: 'marker', 'aria-hidden': 'true' });
    const buttons = options.map(([value, text]) =>
      el(
        'button',
        { type: 'button', role: 'radio', 'aria-checked': 'false', tabindex: '-1', 'data-value': value },
        text,
      ),
    );
    const group = el('div', { class: 'choice', role: 'radiogroup', 'aria-label': labelText }, marker, buttons);
    group.style.setProperty('--n', String(options.length));
    buttons.forEach((b, i) => {
      b.addEventListener('click', () => {
        if (b.getAttribute('aria-checked') !== 'true') pick(options[i][0]);
      });
    });
    group.addEventListener('keydown', (e) => {
      const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[e.key];
      if (!step) return;
      e.preventDefault();
      const at = buttons.indexOf(document.activeElement);
      const from = at < 0 ? buttons.findIndex((b) => b.getAttribute('aria-checked') === 'true') : at;
      const next = (Math.max(0, from) + step + buttons.length) % buttons.length;
      buttons[next].focus();
      if (buttons[next].getAttribute('aria-checked') !== 'true') pick(options[next][0]);
    });
    group.set = (value) => {
      const at = options.findIndex(([v]) => v === value);
      buttons.forEach((b, i) => {
        setAttr(b, 'aria-checked', i === at);
        const reach = i === at || (at < 0 && i === 0) ? 0 : -1;
        if (b.tabIndex !== reach) b.tabIndex = reach;
      });
      group.classList.toggle('none', at < 0);
      if (at >= 0 && group.style.getPropertyValue('--i') !== String(at)) group.style.setProperty('--i', String(at));
    };
    group.name = (i, text) => swapText(buttons[i], text);
    return group;
  }

  function modeChoice(getRule, getSlot, changed) {
    const group = choice(
      tr('What happens'),
      [
        ['disabled', tr('Just show')],
        ['alert_only', tr('Sound')],
        ['auto_press', tr('Press')],
        ['both', tr('Both')],
      ],
      async (mode) => {
        const rule = getRule();
        if (presses(mode) && !App.cfg.autopress_acknowledged) {
          if (!(await askToPress(getSlot(), keyName(rule)))) return;
          App.cfg.autopress_acknowledged = true;
        } else {
          refuseBan();
        }
        rule.enabled = true;
        rule.mode = mode;
        group.show();
        changed();
      },
    );
    group.show = () => {
      const rule = getRule();
      group.set(acts(rule) ? rule.mode : 'disabled');
      const name = keyName(rule);
      group.name(2, name && name.length <= 6 ? tr('Press {0}', name) : tr('Press key'));
    };
    return group;
  }

  function listenTo(sound) {
    const volume = App.cfg ? App.cfg.volume : 60;
    return invoke('play_sound', { sound, volume }).catch((e) => toast(told(e), true));
  }

  function soundChoice(getRule, changed) {
    const select = el(
      'select',
      { 'aria-label': tr('Sound') },
      SOUNDS.map(([value, text]) => el('option', { value }, tr(text))),
    );
    select.addEventListener('change', () => {
      getRule().sound = select.value;
      listenTo(select.value);
      changed();
    });
    const play = el(
      'button',
      { class: 'btn small', type: 'button', onclick: () => listenTo(getRule().sound || 'chime') },
      tr('Listen'),
    );
    const slot = el(
      'div',
      { class: 'slot sound-slot' },
      el('div', {}, field(tr('Sound'), el('div', { class: 'pair' }, select, play))),
    );
    openSlot(slot, false);
    slot.show = () => {
      const rule = getRule();
      const sound = rule.sound || 'chime';
      if (select.value !== sound) select.value = sound;
      openSlot(slot, acts(rule) && sounds(rule.mode));
    };
    return slot;
  }

  function innerTabs(host, labelText, panes, moved) {
    const marker = el('span', { class: 'marker', 'aria-hidden': 'true' });
    const tabs = panes.map(([name], i) =>
      el(
        'button',
        {
          type: 'button',
          role: 'tab',
          id: host.id + '-part-' + i,
          'aria-controls': host.id + '-pane-' + i,
          'aria-selected': String(i === 0),
          tabindex: i === 0 ? '0' : '-1',
        },
        name,
      ),
    );
    const bar = el('div', { class: 'choice', role: 'tablist', 'aria-label': labelText }, marker, tabs);
    bar.style.setProperty('--n', String(panes.length));
    bar.style.setProperty('--i', '0');
    const boxes = panes.map(([, contents], i) =>
      el(
        'div',
        {
          class: 'pane',
          role: 'tabpanel',
          id: host.id + '-pane-' + i,
          'aria-labelledby': host.id + '-part-' + i,
          hidden: i !== 0,
        },
        contents,
      ),
    );
    let shown = 0;
    function open(i) {
      if (i === shown) return;
      const old = shown;
      if (moved) moved(old, i);
      shown = i;
      tabs.forEach((t, j) => {
        t.setAttribute('aria-selected', String(j === i));
        t.tabIndex = j === i ? 0 : -1;
      });
      bar.style.setProperty('--i', String(i));
      const dir = i > old ? 1 : -1;
      const leaving = boxes[old];
      const top = leaving.getBoundingClientRect().top;
      boxes[i].hidden = false;
      boxes[i].inert = false;
      leaving.inert = true;
      scrollTo(0, 0);
      // Keep the leaving pane where it was seen before the scroll.
      leaving.style.translate = '0 ' + (top - leaving.getBoundingClientRect().top) + 'px';
      animate(
        boxes[i],
        { transform: 'translateX(' + 40 * dir + 'px)', opacity: 0 },
        { transform: 'none', opacity: 1 },
        220,
      );
      animate(
        leaving,
        { transform: 'none', opacity: 1 },
        { transform: 'translateX(' + -40 * dir + 'px)', opacity: 0 },
        160,
      ).then(() => {
        leaving.style.translate = '';
        if (shown !== old) leaving.hidden = true;
        leaving.inert = false;
      });
    }
    tabs.forEach((t, i) => t.addEventListener('click', () => open(i)));
    bar.addEventListener('keydown', (e) => {
      const step = { ArrowRight: 1, ArrowLeft: -1 }[e.key];
      if (!step) return;
      e.preventDefault();
      const next = (shown + step + tabs.length) % tabs.length;
      open(next);
      tabs[next].focus();
    });
    host.append(el('div', { class: 'parts' }, bar), el('div', { class: 'panes' }, boxes));
    return { open, shown: () => shown };
  }

  function toggle(labelText, changed) {
    const button = el('button', {
      class: 'toggle',
      type: 'button',
      role: 'switch',
      'aria-checked': 'false',
      'aria-label': labelText,
    });
    button.addEventListener('click', () => changed(button.getAttribute('aria-checked') !== 'true'));
    button.set = (on) => setAttr(button, 'aria-checked', Boolean(on));
    return button;
  }

  function levelBar(labelText, changed, ended, bounds) {
    const { min = 0.01, max = 0.99, say = pct } = bounds || {};
    const fillNode = el('span', { class: 'fill' });
    const marker = el('span', {
      class: 'marker',
      role: 'slider',
      tabindex: '0',
      'aria-label': labelText,
      'aria-valuemin': String(Math.round(min * 100)),
      'aria-valuemax': String(Math.round(max * 100)),
    });
    const bar = el('div', { class: 'level' }, fillNode, marker);
    let value = 0.5;
    let marked = null;
    let filled = null;
    bar.mark = (v) => {
      value = v;
      if (v === marked) return;
      marked = v;
      marker.style.left = v * 100 + '%';
      setAttr(marker, 'aria-valuenow', Math.round(v * 100));
      setAttr(marker, 'aria-valuetext', say(v));
    };
    bar.fill = (share, colour) => {
      const scale = 'scaleX(' + clamp(share || 0, 0, 1) + ')';
      if (scale + colour === filled) return;
      filled = scale + colour;
      fillNode.style.transform = scale;
      if (colour) fillNode.style.background = colour;
    };
    bar.set = (v) => {
      const next = clamp(Math.round(v * 100) / 100, min, max);
      bar.mark(next);
      changed(next);
    };
    bar.value = () => value;
    dragLevel(
      bar,
      (e) => {
        const r = bar.getBoundingClientRect();
        return r.width > 0 ? clamp((e.clientX - r.left) / r.width, 0, 1) : null;
      },
      (v) => bar.set(v),
      ended,
    );
    keyLevel(
      marker,
      () => value,
      (v) => {
        bar.set(v);
        if (ended) ended();
      },
      min,
      max,
      0.01,
      0.1,
    );
    bar.mark(value);
    return bar;
  }

  function numberField(unit, bounds, get, set) {
    const { min, max, step } = bounds;
    const input = el('input', { type: 'number', min: String(min), max: String(max), step: String(step) });
    const shown = () => {
      input.value = String(Math.round(get() * 100) / 100);
    };
    input.addEventListener('change', () => {
      const text = input.value.trim();
      const v = Number(text);
      if (text !== '' && Number.isFinite(v)) set(clamp(v, min, max));
      shown();
    });
    const box = el('span', { class: 'number' }, input, unit ? el('span', { class: 'muted' }, unit) : null);
    box.input = input;
    box.show = shown;
    return box;
  }

  // The physical key of a code such as "KeyQ" or "Digit4", for a key typed
  // while an input method composes.
  function physicalCode(code) {
    const m = /^(?:Key([A-Z])|Digit([0-9])|Numpad([0-9]))$/.exec(code || '');
    if (!m) return null;
    if (m[1]) return m[1].charCodeAt(0);
    if (m[2]) return m[2].charCodeAt(0);
    return 0x60 + Number(m[3]);
  }

  function modifierBits(e) {
    return (e.shiftKey ? SHIFT_BIT : 0) | (e.ctrlKey ? CTRL_BIT : 0) | (e.altKey ? ALT_BIT : 0);
  }

  // The shortcut text of a key press, or null when it needs Ctrl or Alt.
  function shortcutOf(e) {
    const parts = [];
    if (e.ctrlKey) parts.push('Ctrl');
    if (e.altKey) parts.push('Alt');
    if (e.shiftKey) parts.push('Shift');
    let name;
    if (/^Key[A-Z]$/.test(e.code)) name = e.code.slice(3);
    else if (e.code in CODES) name = CODES[e.code];
    else name = String(e.code || e.key).replace(/^(Key|Digit)/, '');
    if (!e.ctrlKey && !e.altKey && !/^F\d+$/.test(name)) return null;
    parts.push(name);
    return parts.join('+');
  }

  ['mouseup', 'auxclick'].forEach((type) =>
    addEventListener(
      type,
      (e) => {
        if (e.button in MOUSE_KEYS && performance.now() < mouseHoldUntil) {
          e.preventDefault();
          e.stopPropagation();
        }
      },
      true,
    ),
  );

  function keyButton(labelText, options) {
    const { combo = false, text = () => '', onKey = () => {} } = options || {};
    const button = el('button', { class: 'btn key', type: 'button' });
    let stopListening = null;
    button.show = () => {
      if (stopListening) return;
      swapText(button, text());
      setAttr(button, 'aria-label', labelText + ': ' + text());
    };
    function listenForKey() {
      let held = null;
      let taken = null;
      const stop = (key) => {
        taken = key === undefined ? null : key;
        removeEventListener('keydown', down, true);
        removeEventListener('keyup', up, true);
        removeEventListener('mousedown', press, true);
        removeEventListener('blur', lost);
        stopListening = null;
        mouseHoldUntil = performance.now() + 1000;
        button.classList.remove('picked');
        button.show();
        if (taken !== null) onKey(taken);
      };
      const down = (e) => {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (e.repeat) return;
        if (MODIFIERS.includes(e.key)) {
          held = e;
          return;
        }
        held = null;
        if (e.key === 'Escape') return stop();
        if (combo) {
          const shortcut = shortcutOf(e);
          if (shortcut === null) toast(tr('Add Ctrl or Alt, or use an F key.'), true);
          else stop(shortcut);
          return;
        }
        const code = e.isComposing || e.keyCode === 229 ? physicalCode(e.code) || e.keyCode : e.keyCode;
        stop(code | modifierBits(e));
      };
      const up = (e) => {
        if (combo) return;
        const printScreen = e.key === 'PrintScreen';
        if (!printScreen && !(held && e.key === held.key)) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        stop(e.keyCode | modifierBits(e));
      };
      const press = (e) => {
        if (!combo && e.button in MOUSE_KEYS) {
          e.preventDefault();
          e.stopImmediatePropagation();
          stop(MOUSE_KEYS[e.button] | modifierBits(e));
          return;
        }
        if (!button.contains(e.target)) stop();
      };
      const lost = () => stop();
      addEventListener('keydown', down, true);
      addEventListener('keyup', up, true);
      addEventListener('mousedown', press, true);
      addEventListener('blur', lost);
      button.classList.add('picked');
      button.textContent = tr('Press any key');
      stopListening = () => stop();
    }
    button.addEventListener('click', () => {
      if (stopListening) stopListening();
      else listenForKey();
    });
    return button;
  }

  function ruleKey(getRule, changed) {
    const button = keyButton(tr('Key'), {
      text: () => keyName(getRule()),
      onKey: async (code) => {
        const rule = getRule();
        rule.key = code;
        try {
          await learnKeys([rule]);
        } catch (e) {
          console.warn('key name', e);
        }
        button.show();
        changed();
      },
    });
    return button;
  }

  function field(text, control) {
    return el('div', { class: 'field' }, el('span', { class: 'label' }, text), control);
  }

  async function findGlobes() {
    try {
      const found = await invoke('detect_hud');
      toast(
        found && found.es
          ? tr('Found life, mana and your shield.')
          : tr("Found life and mana. Your shield is added once it's up."),
      );
      return true;
    } catch (e) {
      toast(App.status && App.status.game ? tr("Can't find your life and mana. Fill both first.") : told(e), true);
      return false;
    }
  }

  function pictureOf(name) {
    if (!pictures.has(name)) {
      pictures.set(
        name,
        invoke('note_picture', { name }).then(
          (bytes) => URL.createObjectURL(new Blob([bytes])),
          () => '',
        ),
      );
    }
    return pictures.get(name);
  }

  // prettier-ignore
  return {
    App, TUNING, UNREAD, refreshers, main, shieldLimit, level, skillOf, presses, sounds, acts, tint, shieldFirst,
    learnKeys, roomForRule, keyName, nameOf, isPlaying, keepAmounts, amountFor, levelFor, reading, reload, save,
    saveSoon, savePending, dropSave, flushSave, refreshAll, loopWhile, wakeLoops, toast, ask, openSlot, askToPress,
    refuseBan, choice, modeChoice, listenTo, soundChoice, innerTabs, toggle, levelBar, numberField, keyButton, ruleKey,
    field, findGlobes, pictureOf,
  };
})();

// prettier-ignore
const {
  App, TUNING, UNREAD, refreshers, main, shieldLimit, level, skillOf, presses, sounds, acts, tint, shieldFirst,
  learnKeys, roomForRule, keyName, nameOf, isPlaying, keepAmounts, amountFor, levelFor, reading, reload, save, saveSoon,
  savePending, dropSave, flushSave, refreshAll, loopWhile, wakeLoops, toast, ask, openSlot, askToPress, refuseBan,
  choice, modeChoice, listenTo, soundChoice, innerTabs, toggle, levelBar, numberField, keyButton, ruleKey, field,
  findGlobes, pictureOf,
} = Core;
