// The inbox, newest first: one row for each whole message, new ones as they come through a
// long poll of /v1/inbox.

import { call, pause, rowsOf } from "./api.js";
import { byId, el, show, visible } from "./dom.js";
import { localTime } from "./times.js";

const SHOWN = 200;
const PAGE = 500;
const WAIT_SECONDS = 25;
const RETRY_MS = 1000;

function missingNote(message) {
  const missing = Array.isArray(message.missing) ? message.missing.join(", ")
    : String(message.missing ?? "");
  if (!missing) return null;
  const several = missing.includes(",");
  return el("span", { className: "missing" },
    `part${several ? "s" : ""} ${missing} of ${message.parts} missing`);
}

function rowOf(message) {
  const time = message.time || message.received_at;
  return el("tr", { rowId: message.id },
    el("td", { label: "Time", className: "time", title: time ?? "" }, localTime(time)),
    el("td", { label: "From", className: "from" }, visible(message.from)),
    el("td", { label: "Text", className: "message" },
      visible(message.text, "text"), missingNote(message)),
    el("td", { label: "Modem", className: "modem" }, visible(message.modem)));
}

export class Inbox {
  constructor() {
    this.after = 0;
    this.body = byId("inbox").tBodies[0];
    this.body.replaceChildren();
    this.showEmpty();
  }

  add(messages) {
    for (const message of messages) {
      if (!(message.id > this.after)) continue;
      this.after = message.id;
      this.body.prepend(rowOf(message));
    }
    while (this.body.rows.length > SHOWN) this.body.lastElementChild.remove();
    this.showEmpty();
  }

  showEmpty() {
    show(byId("inbox-empty"), this.body.rows.length === 0);
  }

  async nextPage(wait, signal) {
    const path = `/v1/inbox?after=${this.after}&limit=${PAGE}` + (wait ? `&wait=${wait}` : "");
    const page = rowsOf(await call("GET", path, { signal }), "messages");
    this.add(page);
    return page.length;
  }

  // What the store holds, then each new message as soon as it is kept.
  async follow(signal) {
    while (!signal.aborted) {
      try {
        while ((await this.nextPage(0, signal)) === PAGE);
        for (;;) await this.nextPage(WAIT_SECONDS, signal);
      } catch (error) {
        if (signal.aborted) return;
        await pause(RETRY_MS, signal);
      }
    }
  }
}
