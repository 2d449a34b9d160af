// The anonymous issue report: its dialog, and the row of the Settings tab
// that opens it.
'use strict';

const Report = (() => {
  // Whether a report is on its way; the button waits for its answer.
  let sending = false;

  const text = el('textarea', {
    rows: '6',
    maxlength: '4000',
    'aria-label': tr('Report an issue'),
    placeholder: tr('What happened, and what did you expect?'),
  });
  text.value = typeof carried.issue === 'string' ? carried.issue : '';
  const send = el('button', { type: 'button', class: 'btn gold' }, tr('Send'));
  const close = el('button', { type: 'button', class: 'btn' }, tr('Close'));
  const dialog = el(
    'dialog',
    { id: 'issue', class: 'report', 'aria-labelledby': 'issue-title' },
    el('h2', { id: 'issue-title' }, tr('Report an issue')),
    text,
    el('p', { class: 'muted small-text' }, tr("Sent without your name or email, so we can't write back.")),
    el('div', { class: 'bar-row' }, send, close),
  );
  document.body.append(dialog);

  const sendable = () => {
    send.disabled = sending || text.value.trim() === '';
  };
  text.addEventListener('input', sendable);
  close.addEventListener('click', () => dialog.close());
  send.addEventListener('click', async () => {
    sending = true;
    text.disabled = true;
    send.textContent = tr('Sending...');
    send.disabled = true;
    try {
      await invoke('report_issue', { text: text.value.trim() });
      text.value = '';
      dialog.close();
      toast(tr('Thank you. Your report is in.'));
    } catch (e) {
      toast(told(e), true);
    }
    sending = false;
    send.textContent = tr('Send');
    text.disabled = false;
    sendable();
  });
  sendable();

  const opener = el('button', { type: 'button', class: 'btn small', 'aria-haspopup': 'dialog' }, tr('Report an issue'));
  opener.addEventListener('click', () => {
    if (!dialog.open) dialog.showModal();
    text.focus();
  });
  const row = el(
    'div',
    { class: 'report-row', hidden: true },
    el('hr', { class: 'thin' }),
    field(tr('Something not working?'), opener),
  );

  return {
    row,
    async look() {
      let view;
      try {
        view = await invoke('report_view');
      } catch (_) {
        return;
      }
      setShown(row, Boolean(view && view.issues === true));
    },
    draft: () => text.value,
  };
})();
