#pragma once

#include "send_plan.h"

// A concatenation reference for a new message: each message needs its own, and telvara keeps
// no count from run to run, so it is drawn at random (0 to 255).
int NewMessageReference();

// "GSM7" or "UCS2"; "8-bit" for data.
const char* AlphabetName(sms::Alphabet alphabet);
