// The outgoing messages, newest first, with their states, followed until nothing more can
// change: a queued one can be taken back, an unknown one sent again.

import { ApiError, call, pause, rowsOf } from "./api.js";
import { byId, el, show, visible } from "./dom.js";
import { newRequestKey } from "./key.js";
import { localTime } from "./times.js";

const SHOWN = 200;
const PAGE = 500;
const TICK_MS = 500;
const FOLLOWED_PER_TICK = 20;
const SETTLED = new Set(["sent", "failed", "unknown", "cancelled"]);

function deliveryOf(message) {
  if (message.delivery) return message.delivery;
  const reports = message.reports ?? [];
  if (reports.length) return reports[reports.length - 1].status ?? "";
  return message.report && message.state === "sent" ? "asked" : "";
}

// Whether a later answer can still change what the row shows.
function moving(message) {
  if (!SETTLED.has(message.state)) return true;
  const delivery = deliveryOf(message);
  return message.state === "sent" && (delivery === "asked" || delivery === "pending");
}

function referencesOf(message) {
  const references = message.references ?? [];
  const parts = references.length ? references.map((r) => r ?? "-").join(", ") : "";
  return parts || (message.parts > 1 ? `${message.parts} parts` : "");
}

function stateCell(message) {
  const cell = el("td", { label: "State", className: "state" },
    el("span", { className: `state-name ${message.state}` }, message.state));
  if (message.error) cell.append(visible(message.error, "reason"));
  if (message.waiting) cell.append(visible(message.waiting, "waiting"));
  return cell;
}

export class Outgoing {
  constructor() {
    this.after = 0;
    this.messages = new Map();
    this.rows = new Map();
    this.againKeys = new Map();
    this.body = byId("outgoing").tBodies[0];
    this.body.replaceChildren();
    this.showEmpty();
  }

  showEmpty() {
    show(byId("outgoing-empty"), this.rows.size === 0);
  }

  // A message as an answer tells it, or as the page queued it before any answer tells of it.
  put(message) {
    const known = this.messages.get(message.id);
    const merged = { ...known, ...message };
    // A row is drawn again only when it changed, so that a click on its button is never lost
    // to a row drawn again under the pointer.
    if (known && JSON.stringify(known) === JSON.stringify(merged)) return;
    this.messages.set(message.id, merged);
    const row = this.rowOf(merged);
    const old = this.rows.get(message.id);
    if (old) old.replaceWith(row);
    else this.insert(row, message.id);
    this.rows.set(message.id, row);
    this.after = Math.max(this.after, message.id);
    this.trim();
    this.showEmpty();
  }

  insert(row, id) {
    const later = [...this.rows.keys()].filter((k) => k > id).sort((a, b) => a - b)[0];
    if (later === undefined) this.body.prepend(row);
    else this.rows.get(later).after(row);
  }

  trim() {
    while (this.rows.size > SHOWN) {
      const oldest = Math.min(...this.rows.keys());
      this.rows.get(oldest).remove();
      this.rows.delete(oldest);
      this.messages.delete(oldest);
    }
  }

  rowOf(message) {
    return el("tr", { rowId: message.id },
      el("td", { label: "#", className: "id" }, message.id),
      el("td", { label: "Queued", className: "time", title: message.queued_at ?? "" },
        localTime(message.queued_at)),
      el("td", { label: "To", className: "to" }, visible(message.to)),
      el("td", { label: "Text", className: "message" }, visible(message.text, "text")),
      stateCell(message),
      el("td", { label: "References", className: "references" }, referencesOf(message)),
      el("td", { label: "Delivery", className: "delivery" }, deliveryOf(message)),
      el("td", { label: "Modem", className: "modem" }, visible(message.modem)),
      el("td", { className: "actions" }, this.actionOf(message)));
  }

  actionOf(message) {
    if (message.state === "queued")
      return this.button("Take back", "cancel", () => this.takeBack(message));
    if (message.state === "unknown")
      return this.button("Send again", "resend", () => this.sendAgain(message));
    return null;
  }

  button(label, className, act) {
    const button = el("button", { type: "button", className }, label);
    button.addEventListener("click", async () => {
      button.disabled = true;
      try {
        if ((await act()) === false) button.disabled = false;
      } catch (error) {
        button.disabled = false;
        button.title = error.message;
        button.parentElement?.append(visible(error.message, "reason"));
      }
    });
    return button;
  }

  async takeBack(message) {
    try {
      await call("DELETE", `/v1/messages/${message.id}`);
    } catch (error) {
      // 409: a gateway took it meanwhile; the row then shows what became of it.
      if (!(error instanceof ApiError && error.status === 409)) throw error;
    }
    await this.refresh(message.id);
  }

  // Queued anew as a message of its own, once the user has said so: the first may have gone.
  // One key for the button's life, so a second click or a retried request queues it once.
  async sendAgain(message) {
    if (!confirm(`Message ${message.id} may have gone out already. Send it again?`)) return false;
    if (!this.againKeys.has(message.id)) this.againKeys.set(message.id, newRequestKey());
    const body = { to: message.to, text: message.text, report: Boolean(message.report) };
    const answer = await call("POST", "/v1/messages", {
      body, idempotencyKey: this.againKeys.get(message.id) });
    this.put({ ...body, id: answer.id, state: answer.state ?? "queued", parts: answer.parts });
    return true;
  }

  async refresh(id) {
    this.put(await call("GET", `/v1/messages/${id}`));
  }

  async nextPage(signal) {
    const path = `/v1/messages?after=${this.after}&limit=${PAGE}`;
    const page = rowsOf(await call("GET", path, { signal }), "messages");
    for (const message of page) this.put(message);
    return page.length;
  }

  async tick(signal) {
    while ((await this.nextPage(signal)) === PAGE);
    const followed = [...this.messages.values()].filter(moving).map((m) => m.id)
      .sort((a, b) => b - a).slice(0, FOLLOWED_PER_TICK);
    await Promise.all(followed.map((id) => this.refresh(id)));
  }

  async follow(signal) {
    while (!signal.aborted) {
      const started = performance.now();
      try {
        await this.tick(signal);
      } catch {
        if (signal.aborted) return;
      }
      await pause(Math.max(0, TICK_MS - (performance.now() - started)), signal);
    }
  }
}
