#pragma once

#include <string>
#include <vector>

#include "message_store.h"

// Whether a gateway is there, from what it last said in the store.

// It holds its modem and runs: its process on this host, else it said so less than 15 s ago.
bool Beating(const GatewayRecord& gateway);
// "waiting for a gateway on MODEM" for a message queued for a modem that no serve has held for
// a minute; empty for any other.
std::string WaitingFor(const OutgoingRecord& message, const std::vector<GatewayRecord>& gateways);
