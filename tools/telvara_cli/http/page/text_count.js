// How a text is counted and cut into the parts of a message, as the SMS client's Create window
// and the gateway count it: the GSM 7-bit alphabet when every character has a form there (an
// extension character takes two septets), else UCS2 (a character beyond the BMP takes two
// units). One message holds 160 septets or 70 units; a longer text goes in parts of 153 or 67,
// and a character that does not fit whole goes to the next part.

export const MOST_PARTS = 10;
const SINGLE = { gsm7: 160, ucs2: 70 };
const PER_PART = { gsm7: 153, ucs2: 67 };

// The default table (TS 23.038 6.2.1) by septet; the escape (0x1B) has no character of its own.
const DEFAULT_TABLE =
  "@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\u001bÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?" +
  "¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà";
// Reached through the escape (TS 23.038 6.2.1.1).
const EXTENSION = "\f^{}\\[~]|€";

const SEPTETS = new Map();
for (const c of DEFAULT_TABLE) if (c !== "\u001b") SEPTETS.set(c, 1);
for (const c of EXTENSION) SEPTETS.set(c, 2);

function gsmSeptets(c) {
  return SEPTETS.get(c) ?? 0;
}

function ucs2Units(c) {
  return c.codePointAt(0) > 0xffff ? 2 : 1;
}

// The characters of a text, one code point each.
function codePoints(text) {
  return Array.from(text);
}

function unitsOf(alphabet) {
  return alphabet === "gsm7" ? gsmSeptets : ucs2Units;
}

function partCount(chars, units, perPart) {
  let parts = 1;
  let used = 0;
  for (const c of chars) {
    const n = units(c);
    if (used + n > perPart) {
      parts += 1;
      used = 0;
    }
    used += n;
  }
  return parts;
}

// { alphabet, units, parts, capacity } of a text.
export function measureText(text) {
  const chars = codePoints(text);
  const alphabet = chars.every((c) => gsmSeptets(c) > 0) ? "gsm7" : "ucs2";
  const units = unitsOf(alphabet);
  const total = chars.reduce((sum, c) => sum + units(c), 0);
  if (total <= SINGLE[alphabet])
    return { alphabet, units: total, parts: 1, capacity: SINGLE[alphabet] };
  const parts = partCount(chars, units, PER_PART[alphabet]);
  return { alphabet, units: total, parts, capacity: parts * PER_PART[alphabet] };
}

export function fitsMessage(text) {
  return measureText(text).parts <= MOST_PARTS;
}

// "62 / 160 · 1 part", "75 / 134 · 2 parts".
export function textCount(text) {
  const size = measureText(text);
  return `${size.units} / ${size.capacity} \u00b7 ${size.parts} ${size.parts === 1 ? "part" : "parts"}`;
}

// What the bound tells a user whose typing or pasting went beyond it.
export function didNotFitWarning(characters) {
  const gsm = (MOST_PARTS * PER_PART.gsm7).toLocaleString("en");
  return `${characters} ${characters === 1 ? "character" : "characters"} did not fit: a message ` +
    `takes at most ${MOST_PARTS} parts (${gsm} characters of the GSM alphabet, ` +
    `${MOST_PARTS * PER_PART.ucs2} others).`;
}
