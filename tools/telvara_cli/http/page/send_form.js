// The form that queues a message. It counts as the SMS client's Create window does and stops
// typing and pasting at the most parts a message takes; each message gets one Idempotency-Key
// for all its submits, so a double click or a retried request queues it once.

import { ApiError, call } from "./api.js";
import { byId, say } from "./dom.js";
import { newRequestKey } from "./key.js";
import { didNotFitWarning, fitsMessage, textCount } from "./text_count.js";

// Where each character of `text` ends as a user counts characters, so that an emoji or a
// letter with its accents is never cut in half.
function characterEnds(text) {
  const ends = [0];
  if (typeof Intl.Segmenter === "function") {
    for (const { index, segment } of new Intl.Segmenter("en", { granularity: "grapheme" })
      .segment(text)) ends.push(index + segment.length);
  } else {
    let end = 0;
    for (const c of text) ends.push((end += c.length));
  }
  return ends;
}

// What changed from `before` to `after`: the kept start, what was put in, the kept end.
function insertionOf(before, after) {
  let start = 0;
  while (start < before.length && start < after.length && before[start] === after[start]) start++;
  let end = 0;
  while (end < before.length - start && end < after.length - start &&
    before[before.length - 1 - end] === after[after.length - 1 - end]) end++;
  return { head: after.slice(0, start), added: after.slice(start, after.length - end),
    tail: after.slice(after.length - end) };
}

// The most of what was just put in that keeps the text within the bound, and how many
// characters were left out.
function keepWhatFits(before, after) {
  const { head, added, tail } = insertionOf(before, after);
  const ends = characterEnds(added);
  let low = 0;
  let high = ends.length - 1;
  while (low + 1 < high) {
    const middle = (low + high) >> 1;
    if (fitsMessage(head + added.slice(0, ends[middle]) + tail)) low = middle;
    else high = middle;
  }
  return { text: head + added.slice(0, ends[low]) + tail, caret: head.length + ends[low],
    left: ends.length - 1 - low };
}

export class SendForm {
  constructor(onQueued) {
    this.onQueued = onQueued;
    this.form = byId("send-form");
    this.to = byId("send-to");
    this.text = byId("send-text");
    this.report = byId("send-report");
    this.modem = byId("send-modem");
    this.button = byId("send-button");
    this.kept = "";
    this.requestKey = null;
    this.sending = false;
    this.text.addEventListener("input", () => this.bound());
    for (const field of [this.to, this.text, this.report, this.modem])
      field.addEventListener("input", () => this.edited());
    this.form.addEventListener("submit", (event) => this.submit(event));
    this.showState();
  }

  bound() {
    const now = this.text.value;
    if (!fitsMessage(now) && now.length > this.kept.length) {
      const fitted = keepWhatFits(this.kept, now);
      this.text.value = fitted.text;
      this.text.setSelectionRange(fitted.caret, fitted.caret);
      say(byId("send-warning"), didNotFitWarning(fitted.left));
    } else {
      say(byId("send-warning"), "");
    }
    this.kept = this.text.value;
  }

  // Another message from now on: another key.
  edited() {
    this.requestKey = null;
    this.showState();
  }

  showState() {
    const text = this.text.value;
    const count = byId("send-count");
    count.textContent = textCount(text);
    count.classList.toggle("over", !fitsMessage(text));
    this.button.disabled = this.sending || !text || !fitsMessage(text);
  }

  body() {
    const body = { to: this.to.value.trim(), text: this.text.value, report: this.report.checked };
    if (this.modem.value) body.modem = this.modem.value;
    return body;
  }

  async submit(event) {
    event.preventDefault();
    if (this.sending) return;
    const body = this.body();
    this.requestKey ??= newRequestKey();
    this.sending = true;
    this.button.disabled = true;
    say(byId("send-error"), "");
    try {
      const answer = await call("POST", "/v1/messages", { body, idempotencyKey: this.requestKey });
      this.onQueued({ ...body, id: answer.id, state: answer.state ?? "queued", parts: answer.parts,
        queued_at: answer.queued_at ?? new Date().toISOString() });
      this.text.value = "";
      this.kept = "";
      this.requestKey = null;
    } catch (error) {
      say(byId("send-error"), error instanceof ApiError ? error.message
        : `The gateway did not answer (${error.message}); Send again tries once more, and the ` +
          "message still goes only once.");
    } finally {
      this.sending = false;
      this.showState();
    }
  }
}
