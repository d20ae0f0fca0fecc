// Webhook deliveries that fail: tried again and not yet taken, or given up on.

import { call, pause, rowsOf } from "./api.js";
import { byId, el, show, visible } from "./dom.js";
import { localTime } from "./times.js";

const TICK_MS = 3000;

function failing(delivery) {
  return delivery.state === "failed" ||
    (delivery.state !== "delivered" && (delivery.tries ?? 0) > 0);
}

function lastAnswer(delivery) {
  const status = delivery.last_status ? `HTTP ${delivery.last_status}` : "";
  return [status, delivery.last_error].filter(Boolean).join(": ");
}

function rowOf(webhook, delivery) {
  return el("tr", { className: delivery.state ?? "" },
    el("td", { label: "Webhook", className: "url" }, visible(webhook.url ?? webhook.id)),
    el("td", { label: "Event", className: "event" },
      `${delivery.event_type} #${delivery.event_id}`),
    el("td", { label: "State", className: "state" }, delivery.state ?? ""),
    el("td", { label: "Tries", className: "tries" }, delivery.tries ?? ""),
    el("td", { label: "Last answer", className: "answer" }, visible(lastAnswer(delivery))),
    el("td", { label: "Next try", className: "time" }, localTime(delivery.next_try_at)));
}

async function failingRows(signal) {
  const webhooks = rowsOf(await call("GET", "/v1/webhooks", { signal }), "webhooks");
  const rows = [];
  for (const webhook of webhooks) {
    const path = `/v1/webhooks/${encodeURIComponent(webhook.id)}/deliveries`;
    const deliveries = rowsOf(await call("GET", path, { signal }), "deliveries");
    for (const delivery of deliveries.filter(failing)) rows.push(rowOf(webhook, delivery));
  }
  return rows;
}

export async function followDeliveries(signal) {
  while (!signal.aborted) {
    try {
      const rows = await failingRows(signal);
      byId("deliveries").tBodies[0].replaceChildren(...rows);
      show(byId("deliveries-empty"), rows.length === 0);
    } catch {
      if (signal.aborted) return;
    }
    await pause(TICK_MS, signal);
  }
}
