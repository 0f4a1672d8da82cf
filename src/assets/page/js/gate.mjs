// A full render rebuilds the page's controls. One that lands between a button's press and
// its release takes the pressed button away, and the browser then fires no click: the user's
// click is lost. So renders asked for by Rigwarden's messages wait until the button is let go,
// and at most HOLD_MS after the press, so a release the page never sees cannot freeze it.
export const HOLD_MS = 5000;

// render: draws the page. after(fn, ms): runs fn later, in a new task (so a release's render
// comes after the click that release makes).
export function createRenderGate(render, { now = () => Date.now(), after = (fn, ms) => setTimeout(fn, ms) } = {}) {
  let pressedAt = null;
  let waiting = false;
  let generation = 0; // bumped by every press and release, so a timer of an earlier one does nothing
  const flush = () => {
    if (!waiting) return;
    waiting = false;
    render();
  };
  const holdUntilLimit = () => {
    const mine = generation;
    after(() => mine === generation && flush(), Math.max(0, HOLD_MS - (now() - pressedAt)));
  };
  return {
    request() {
      if (pressedAt === null || now() - pressedAt >= HOLD_MS) {
        waiting = false;
        render();
      } else if (!waiting) {
        waiting = true;
        holdUntilLimit();
      }
    },
    press() {
      generation++;
      pressedAt = now();
      if (waiting) holdUntilLimit();
    },
    release() {
      generation++;
      pressedAt = null;
      if (waiting) after(flush, 0);
    },
  };
}
