#pragma once

#include <optional>
#include <vector>

#include "message_store.h"
#include "shown_message.h"

// A message with parts missing may be what a crash between the deletes of a long message's
// parts left on the modem: its sender, part count and reference those of a message kept whole,
// its parts at that message's indexes, each present part's text within it. That message, of
// `kept` (KeptWithReference), when so; none for a message of its own.
std::optional<StoredReceived> LeftOf(const ShownMessage& message,
                                     const std::vector<StoredReceived>& kept);
