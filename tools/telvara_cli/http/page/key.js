// The key the page speaks to the API with: asked for once, kept in this tab's session storage
// and sent only as the Bearer header, so no other site can make the browser act with it.

const STORED = "telvara.key";

export function currentKey() {
  return sessionStorage.getItem(STORED) ?? "";
}

export function keepKey(key) {
  sessionStorage.setItem(STORED, key);
}

export function forgetKey() {
  sessionStorage.removeItem(STORED);
}

// 128 random bits as hex; crypto.randomUUID is missing where the page came over plain HTTP.
export function newRequestKey() {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}
