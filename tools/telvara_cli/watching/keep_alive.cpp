/*
 * Sends "AT" after a quiet spell; the quiet time starts anew whatever the answer.
 */
#include "keep_alive.h"

#include <string>

#include "telvara.h"

void KeepAlive::AskWhenQuiet() {
    if (quiet_ == Clock::duration::zero() || Clock::now() - last_ < quiet_)
        return;
    std::string none;
    mm_.SendATCommand("AT", none, 0);
    Exchanged();
}
