// The gateway's page: asks for a key once, then shows what came, what went and what waits,
// live, while the API answers.

import { call, onApi } from "./api.js";
import { followApiState, warnOfPlainHttp } from "./connection.js";
import { followDeliveries } from "./deliveries.js";
import { byId, say, show } from "./dom.js";
import { followGateways } from "./gateways.js";
import { Inbox } from "./inbox.js";
import { currentKey, forgetKey, keepKey } from "./key.js";
import { Outgoing } from "./outgoing.js";
import { SendForm } from "./send_form.js";

let running = null;
let outgoing = null;

function stop() {
  running?.abort();
  running = null;
}

function open() {
  stop();
  running = new AbortController();
  const signal = running.signal;
  show(byId("key-section"), false);
  show(byId("gateway-view"), true);
  show(byId("forget-key"), true);
  outgoing = new Outgoing();
  new Inbox().follow(signal);
  outgoing.follow(signal);
  followGateways(signal);
  followDeliveries(signal);
}

function askForKey(why) {
  stop();
  forgetKey();
  show(byId("gateway-view"), false);
  show(byId("forget-key"), false);
  show(byId("key-section"), true);
  say(byId("key-error"), why);
  byId("key-input").focus();
}

async function tryKey(event) {
  event.preventDefault();
  const input = byId("key-input");
  const key = input.value.trim();
  input.value = "";
  // Only printable ASCII can go in a header; anything else is no key of this gateway.
  if (!/^[\x21-\x7e]+$/.test(key)) return askForKey("That is not a key of this gateway.");
  keepKey(key);
  say(byId("key-error"), "");
  try {
    await call("GET", "/v1/messages?limit=1");
    open();
  } catch (error) {
    if (error.status !== 401) askForKey(`The gateway did not answer: ${error.message}`);
  }
}

warnOfPlainHttp();
followApiState();
onApi("refused", () => askForKey("The key was refused."));
byId("key-form").addEventListener("submit", tryKey);
byId("forget-key").addEventListener("click", () => askForKey(""));
new SendForm((message) => outgoing?.put(message));
if (currentKey()) open();
else askForKey("");
