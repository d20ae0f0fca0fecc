#pragma once

#include "send_plan.h"

// "GSM7" or "UCS2"; "8-bit" for data.
const char* AlphabetName(sms::Alphabet alphabet);
