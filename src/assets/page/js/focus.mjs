// Keyboard focus around dialogs: Tab cycles inside an open one, and when it closes, focus goes
// back to the control that opened it (found again by its key, as a render replaces the nodes).

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]):not([type=hidden]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function openDialog(root) {
  return root.querySelector('[role=dialog]');
}

function focusables(dialog) {
  return [...dialog.querySelectorAll(FOCUSABLE)].filter((el) => el.getClientRects().length > 0);
}

// After a render: a dialog that just opened takes focus (unless focus is already in it) and keeps
// who opened it; a dialog that just closed gives focus back. `opener` is the kept key or "".
export function settleDialogFocus(root, hadDialog, openerKey, findByKey) {
  const dialog = openDialog(root);
  const doc = root.ownerDocument;
  if (dialog && !hadDialog) {
    if (!dialog.contains(doc.activeElement)) focusables(dialog)[0]?.focus({ preventScroll: true });
    return openerKey;
  }
  if (!dialog && hadDialog) {
    findByKey(root, openerKey)?.focus({ preventScroll: true });
    return "";
  }
  return dialog ? openerKey : "";
}

// Tab and Shift+Tab while a dialog is open: to the next control inside it, round at the ends.
// Returns whether the key was handled.
export function trapTab(e, doc) {
  if (e.key !== "Tab") return false;
  const dialog = openDialog(doc);
  if (!dialog) return false;
  const list = focusables(dialog);
  if (!list.length) return false;
  const at = list.indexOf(doc.activeElement);
  const next = at < 0 ? (e.shiftKey ? list.length - 1 : 0) : (at + (e.shiftKey ? -1 : 1) + list.length) % list.length;
  e.preventDefault();
  list[next].focus();
  return true;
}
