// The gateways on the store, from /v1/health once a second: each one's modem, whether it holds
// it now, its signal and last heartbeat, and a banner while none holds its modem.

import { call, pause, rowsOf } from "./api.js";
import { byId, el, say, show, visible } from "./dom.js";
import { localTime } from "./times.js";

const TICK_MS = 1000;

function holds(gateway) {
  return gateway.holding === true;
}

// AT+CSQ's <rssi>: 0 to 31, 99 when the modem does not know.
function signalOf(gateway) {
  const signal = gateway.signal;
  if (typeof signal !== "number") return "—";
  return signal === 99 ? "not known" : `${signal} / 31`;
}

function rowOf(gateway) {
  const held = holds(gateway);
  return el("tr", { className: held ? "holding" : "not-holding" },
    el("td", { label: "Modem", className: "modem" }, visible(gateway.modem)),
    el("td", { label: "Holds it", className: "holds" }, held ? "yes" : "no"),
    el("td", { label: "Signal", className: "signal" }, signalOf(gateway)),
    el("td", { label: "Last heartbeat", className: "time", title: gateway.last_heartbeat ?? "" },
      localTime(gateway.last_heartbeat)),
    el("td", { label: "Host", className: "host" }, visible(gateway.host)));
}

function bannerOf(gateways) {
  if (gateways.some(holds)) return "";
  if (gateways.length === 0)
    return "No gateway serves this store: messages wait in the queue until a serve runs.";
  return "No gateway holds its modem now: messages wait in the queue until one does.";
}

// The modems a message can be sent through, for the form's choice.
function offerModems(gateways) {
  const select = byId("send-modem");
  const chosen = select.value;
  const modems = [...new Set(gateways.map((g) => g.modem).filter(Boolean))];
  const offered = [...select.options].slice(1).map((o) => o.value);
  if (modems.join("\n") === offered.join("\n")) return;
  select.replaceChildren(el("option", {}, "any gateway"));
  select.options[0].value = "";
  for (const modem of modems) {
    const option = el("option", {}, modem);
    option.value = modem;
    select.append(option);
  }
  select.value = modems.includes(chosen) ? chosen : "";
}

export function showHealth(health) {
  const gateways = rowsOf(health, "gateways");
  byId("gateways").tBodies[0].replaceChildren(...gateways.map(rowOf));
  show(byId("gateways-empty"), gateways.length === 0);
  say(byId("no-gateway"), bannerOf(gateways));
  const queued = health.queued;
  say(byId("queue-length"), typeof queued === "number" ? `${queued} waiting in the queue` : "");
  offerModems(gateways);
}

export async function followGateways(signal) {
  while (!signal.aborted) {
    try {
      showHealth(await call("GET", "/v1/health", { signal, accept: [503] }));
    } catch {
      if (signal.aborted) return;
    }
    await pause(TICK_MS, signal);
  }
}
