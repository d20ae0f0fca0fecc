#pragma once

#include "sms/result.h"

namespace sms {

// What the user data holds, by its data coding scheme (TS 23.038 4).
enum class Alphabet { Gsm7, Data8, Ucs2 };

// TP-DCS as this library writes it: general coding, no message class.
int DataCodingOf(Alphabet alphabet);
// The alphabet that a TP-DCS names; compressed text is refused. Reserved codings are read as
// the default alphabet, as TS 23.038 4 asks.
Result<Alphabet> AlphabetOfDataCoding(int dataCoding);

}  // namespace sms
