#pragma once

#include <chrono>

// A gateway says in the store that it holds its modem every kGatewayBeat; one that has not
// said so for kGatewaySilence is taken as gone (killed, or its machine down), and send opens
// the port itself. Several beats fit in the silence, so that a live gateway, idle or busy
// with one long exchange between two beats, never looks gone.
inline constexpr auto kGatewayBeat = std::chrono::seconds(5);
inline constexpr auto kGatewaySilence = std::chrono::seconds(15);
static_assert(kGatewayBeat * 3 <= kGatewaySilence, "a live gateway would look gone");
