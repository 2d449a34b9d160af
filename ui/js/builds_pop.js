// The Builds tab's popovers and the small controls they share: placing a
// popover under its opener, the openers that follow it, the icon buttons
// and the name box over a row.
'use strict';

const BuildsPop = (() => {
  function iconButton(path, className, label, tip, onclick) {
    return el(
      'button',
      { type: 'button', class: 'icon ' + className, 'aria-label': label, 'data-tip': tip, onclick },
      icon(path),
    );
  }

  function placeUnder(pop, anchor) {
    const r = anchor.getBoundingClientRect();
    const width = pop.offsetWidth || 480;
    pop.style.left = clamp(r.left, 12, innerWidth - 24 - width) + 'px';
    pop.style.top = r.bottom + 5 + 'px';
    pop.style.maxHeight = innerHeight - r.bottom - 22 + 'px';
  }

  function follows(pop, opener) {
    pop.addEventListener('toggle', (e) => {
      const open = e.newState === 'open';
      for (const o of [opener, ...(pop.openers || [])]) setAttr(o, 'aria-expanded', open);
    });
  }

  function popover(className, label) {
    return el('div', { class: 'builds-pop ' + className, popover: 'auto', role: 'dialog', 'aria-label': label });
  }

  // A name box over a row: Enter or leaving keeps the name, Escape drops it.
  function renameBox(item, pen, was, most, keep) {
    if (item.querySelector('.rename:not(.leaving)')) return;
    const box = el('input', {
      type: 'text',
      class: 'rename',
      maxlength: most,
      'aria-label': tr('Name'),
      spellcheck: 'false',
    });
    box.value = was;
    item.append(box);
    animate(box, { opacity: 0 }, { opacity: 1 }, 120);
    box.focus();
    box.select();
    let done = false;
    const finish = async (kept) => {
      if (done) return;
      done = true;
      if (kept) keep(box.value);
      box.classList.add('leaving');
      if (pen.isConnected) pen.focus();
      await animate(box, { opacity: 1 }, { opacity: 0 }, 120);
      box.remove();
    };
    box.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' || e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        finish(e.key === 'Enter');
      }
    });
    box.addEventListener('blur', () => finish(true));
  }

  // A failed command, told in the toast.
  const fail = (e) => toast(told(e), true);

  return { iconButton, placeUnder, follows, popover, renameBox, fail };
})();
