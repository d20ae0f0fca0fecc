// What the page says of its way to the gateway: the API lost and back, and a page that came
// over plain HTTP from an address that is not this machine's.

import { onApi } from "./api.js";
import { byId, say } from "./dom.js";
import { localTime } from "./times.js";

const BACK_SHOWN_MS = 5000;

export function isLoopback(hostname) {
  return hostname === "localhost" || hostname.endsWith(".localhost") ||
    /^127(\.\d{1,3}){3}$/.test(hostname) || hostname === "[::1]";
}

export function warnOfPlainHttp() {
  if (location.protocol !== "http:" || isLoopback(location.hostname)) return;
  say(byId("plain-http"),
    `This page came over plain HTTP from ${location.host}: the key and every message cross ` +
    "the network unencrypted. Serve it with --tls-cert and --tls-key, or reach it through " +
    "an SSH tunnel to localhost.");
}

export function followApiState() {
  let lostSince = null;
  let backTimer = 0;
  const state = byId("api-state");
  onApi("lost", (why) => {
    if (lostSince) return;
    lostSince = new Date();
    clearTimeout(backTimer);
    say(byId("api-back"), "");
    say(byId("api-lost"), `Lost the API at ${localTime(lostSince.toISOString())}` +
      (why ? ` (${why})` : "") + "; trying again.");
    state.textContent = "API lost";
    state.className = "api-state lost";
  });
  onApi("reached", () => {
    state.textContent = "live";
    state.className = "api-state live";
    if (!lostSince) return;
    lostSince = null;
    say(byId("api-lost"), "");
    say(byId("api-back"), `The API is back (${localTime(new Date().toISOString())}).`);
    backTimer = setTimeout(() => say(byId("api-back"), ""), BACK_SHOWN_MS);
  });
}
