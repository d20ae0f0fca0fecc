// Requests to the gateway's API on the page's own origin. Cookies are never sent, redirects
// never followed, and the key goes only as the Authorization header.

import { currentKey } from "./key.js";

// The API answered with an error: its status and the error's code and message.
export class ApiError extends Error {
  constructor(status, code, message) {
    super(message);
    this.status = status;
    this.code = code;
  }
}

// No answer at all: the network, the server gone, a redirect refused.
export class Unreachable extends Error {}

const listeners = { reached: [], lost: [], refused: [] };

// "reached" after any answer, "lost" when none came, "refused" on a 401.
export function onApi(what, listener) {
  listeners[what].push(listener);
}

function tell(what, detail) {
  for (const listener of listeners[what]) listener(detail);
}

async function bodyOf(response) {
  const text = await response.text();
  if (!text) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function headersFor(body, idempotencyKey) {
  const headers = { Accept: "application/json" };
  const key = currentKey();
  if (key) headers.Authorization = `Bearer ${key}`;
  if (body !== undefined) headers["Content-Type"] = "application/json";
  if (idempotencyKey) headers["Idempotency-Key"] = idempotencyKey;
  return headers;
}

async function answerOf(method, path, body, idempotencyKey, signal) {
  try {
    return await fetch(path, {
      method,
      headers: headersFor(body, idempotencyKey),
      body: body === undefined ? undefined : JSON.stringify(body),
      signal,
      cache: "no-store",
      credentials: "omit",
      redirect: "error",
    });
  } catch (error) {
    if (error.name === "AbortError") throw error;
    tell("lost", error.message);
    throw new Unreachable(error.message);
  }
}

// The answer's JSON; an ApiError unless its status is 2xx or one of `accept`.
export async function call(method, path, { body, idempotencyKey, signal, accept = [] } = {}) {
  const response = await answerOf(method, path, body, idempotencyKey, signal);
  const data = await bodyOf(response).catch(() => null);
  tell("reached");
  if (response.ok || accept.includes(response.status)) return data ?? {};
  if (response.status === 401) tell("refused");
  const error = data?.error ?? {};
  throw new ApiError(response.status, error.code ?? "", error.message ?? response.statusText);
}

// The rows of a list answer: {"messages": [...], "next_after": ID}.
export function rowsOf(data, name) {
  return Array.isArray(data?.[name]) ? data[name] : [];
}

export function pause(ms, signal) {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    signal?.addEventListener("abort", () => {
      clearTimeout(timer);
      resolve();
    });
  });
}
