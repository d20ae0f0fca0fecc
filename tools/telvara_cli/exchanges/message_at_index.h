#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cli_arguments.h"
#include "cli_output.h"
#include "cli_pdu_reading.h"

class Telvara;

// read INDEX and delete INDEX work on the whole message that the entry at INDEX belongs to:
// for a part of a long message, every part of it stored (and the copies of its parts), found
// with a listing; for any other entry, the entry alone (so too with --part). Read in PDU
// mode, text mode again after.
// None when the entry could not be read (told on err).
std::optional<std::vector<StoredPduEntry>> EntriesOfMessageAt(Telvara& mm,
                                                             const CliRequest& request,
                                                             CliOutput& output,
                                                             std::int16_t index);
