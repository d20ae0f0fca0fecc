#pragma once

// The concatenation reference of the SMS client's next long message, counted in its settings
// from run to run (one more than the last, 0 after 255; the first at random) and kept as the
// last: a phone joins two long messages from one sender only when their references match.
int TakeConcatenationReference();
