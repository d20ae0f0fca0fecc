#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "cli_output.h"
#include "cli_pdu_reading.h"
#include "message_storage.h"

class Telvara;

// How often a listing that ended short is asked again at once.
inline constexpr int kListingTries = 3;

// One listing of every stored entry: the entries, and in `seen` how many came (those dropped
// too); none when the listing failed (told).
using ListOnce = std::function<std::optional<std::vector<StoredPduEntry>>(std::size_t& seen)>;

// A listing checked against what AT+CPMS? says is stored where it lists: one that gave fewer
// entries (an earlier program's answer taken for its own, entries lost on the line) is said
// and asked again, up to kListingTries times. `short` says whether the last one still ended
// short, `uses` the counts of each role as the last AT+CPMS? gave them (none when it failed).
// A modem that does not tell its counts is taken at its listing's word.
std::optional<std::vector<StoredPduEntry>> ListCounted(
    Telvara& mm, CliOutput& output, const ListOnce& list, bool* endedShort = nullptr,
    std::optional<std::vector<StorageUse>>* uses = nullptr);
