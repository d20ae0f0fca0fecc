// Elements built from values. Whatever a value holds (a message text, a sender, an error, a
// modem's name) goes into the page as a text node, never as markup.

const PROPERTIES = new Set(["className", "title", "type", "disabled", "hidden", "colSpan"]);

// el("td", { className: "text" }, "a text", otherNode, null)
export function el(tag, properties = {}, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(properties)) {
    if (name === "label") element.dataset.label = value;
    else if (name === "rowId") element.dataset.id = value;
    else if (PROPERTIES.has(name)) element[name] = value;
    else throw new Error(`el: ${name} is not set from values`);
  }
  for (const child of children) {
    if (child === null || child === undefined) continue;
    element.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return element;
}

export function byId(id) {
  return document.getElementById(id);
}

export function show(element, visible) {
  element.hidden = !visible;
}

// Sets an element's text, hiding it while there is none.
export function say(element, text) {
  element.textContent = text ?? "";
  element.hidden = !text;
}

// Characters a reader cannot see that change what is seen: control characters (but a tab and
// a line break) and the marks that set the direction of text, as a right-to-left override.
const UNSEEN = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/gu;

function markOf(character) {
  const code = character.codePointAt(0).toString(16).toUpperCase().padStart(4, "0");
  return el("span", { className: "unseen", title: "a character that does not show" },
    `\u27e8U+${code}\u27e9`);
}

// A stranger's text as a span: every character as it is, but those that do not show are
// marked, so that none can hide or turn around what follows it.
export function visible(value, className = "") {
  const text = String(value ?? "");
  const span = el("span", { className: className ? `stranger ${className}` : "stranger" });
  let at = 0;
  for (const match of text.matchAll(UNSEEN)) {
    span.append(text.slice(at, match.index), markOf(match[0]));
    at = match.index + match[0].length;
  }
  span.append(text.slice(at));
  return span;
}
