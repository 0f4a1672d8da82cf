// A full render rebuilds the page's controls. One that lands between a button's press and
// its release takes the pressed button away, and the browser then fires no click: the user's
// click is lost. So renders asked for by Rigwarden's messages wait until the button is let go.
// A press held longer than HOLD_MS no longer holds them, so a lost release cannot freeze the page.
export const HOLD_MS = 5000;

// render: draws the page. later(fn): runs fn after the click the release makes (a new task).
export function createRenderGate(render, { now = () => Date.now(), later = (fn) => setTimeout(fn, 0) } = {}) {
  let pressedAt = null;
  let waiting = false;
  return {
    request() {
      if (pressedAt !== null && now() - pressedAt < HOLD_MS) {
        waiting = true;
        return;
      }
      waiting = false;
      render();
    },
    press() {
      pressedAt = now();
    },
    release() {
      pressedAt = null;
      if (!waiting) return;
      waiting = false;
      later(render);
    },
  };
}
