// A text field of a window (or a check box), changed by a person while the change travels to the
// window system and back. Every key press sends the field's whole text, and each answer carries
// the state as the server had it then; an answer to an earlier key must not take back a later
// key. So a field counts its edits: until the server has answered the last one, no state
// overwrites it, and after that only a state at least as new as that answer does.

// Called after the server has answered a field's edit, to show what the last state says of it.
let settled = () => {};
export function onEditSettled(callback) {
  settled = callback;
}

function editsOf(element) {
  element.edits ??= { made: 0, answered: 0, answeredVersion: 0, queued: false };
  return element.edits;
}

// Sends the field's text after each change. While one sending waits in the line of gestures,
// further keys join it: it reads the text when its turn comes.
export function wireEdit(element, target, send, { uppercase = false } = {}) {
  element.addEventListener('input', () => {
    if (uppercase) keepingSelection(element, element.value.toUpperCase());
    const edits = editsOf(element);
    edits.made += 1;
    if (edits.queued) return;
    edits.queued = true;
    let sending = 0;
    send(() => {
      edits.queued = false;
      sending = edits.made;
      return { kind: 'type', ...target, text: element.value };
    }).then((answer) => {
      edits.answered = Math.max(edits.answered, sending);
      edits.answeredVersion = Math.max(edits.answeredVersion, answer?.state?.version ?? 0);
      if (edits.answered === edits.made) settled();
    });
  });
}

// A check box or radio button changed at once by the person: like a field's edit, no state older
// than the answer to `sent` takes it back.
export function pressedAtOnce(element, sent) {
  const edits = editsOf(element);
  edits.made += 1;
  const made = edits.made;
  sent.then((answer) => {
    edits.answered = Math.max(edits.answered, made);
    edits.answeredVersion = Math.max(edits.answeredVersion, answer?.state?.version ?? 0);
    if (edits.answered === edits.made) settled();
  });
}

// Whether a state of `version` may replace what the field shows.
export function mayOverwrite(element, version) {
  const edits = element.edits;
  return !edits || (edits.answered === edits.made && version >= edits.answeredVersion);
}

// Replaces the field's text; the caret stays where it was as far as the new text allows.
export function keepingSelection(element, text) {
  if (element.value === text) return;
  const focused = document.activeElement === element;
  const { selectionStart: start, selectionEnd: end } = element;
  element.value = text;
  if (focused) element.setSelectionRange(Math.min(start, text.length), Math.min(end, text.length));
}
