#pragma once

#include "cli_output.h"
#include "gateway_beat.h"

class MessageStore;

// A gateway that has not said it runs for this long is taken as gone.
inline constexpr int kGatewaySilenceSeconds = static_cast<int>(kGatewaySilence.count());

// What a gateway gone for kGatewaySilenceSeconds left `sending` may have gone out: `unknown`,
// each said with the gateway's name, so that `outbox --retry` can send it again. Said on err
// when the store fails.
void TellAbandonedSends(MessageStore& store, CliOutput& output);
