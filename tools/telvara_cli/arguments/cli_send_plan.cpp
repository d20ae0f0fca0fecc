/*
 * Maps an SMS alphabet to a static string that callers must not free.
 */
#include "cli_send_plan.h"

const char* AlphabetName(sms::Alphabet alphabet) {
    switch (alphabet) {
        case sms::Alphabet::Gsm7:
            return "GSM7";
        case sms::Alphabet::Ucs2:
            return "UCS2";
        default:
            return "8-bit";
    }
}
