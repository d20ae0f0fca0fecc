#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli_arguments.h"
#include "cli_output.h"
#include "cli_pdu_reading.h"
#include "event_pump.h"

class Telvara;

// How long a listing may stay quiet before it counts as over, for a modem that never ends it
// with a final result (the SMS client's 2000 ms).
inline constexpr std::chrono::milliseconds kListQuietTime{2000};

struct ListedEntry {
    std::int16_t index = 0;
    bool unread = false;
    std::string number;
    std::string timestamp;
    std::string msg;
};

enum class ListingEnd {
    Ok,        // the modem said OK after the last entry
    Refused,   // it gave an error result
    Quiet,     // it said nothing for `quiet` after the last entry
    NotAsked,  // the listing could not be asked for
    Cut,       // it went past its bound and was no longer taken
};

// How much of a PDU listing is taken from a modem that may never end it: the storage's size
// (at least 255 entries; 1000 when the modem does not say it), and a few MB.
struct ListingBound {
    std::size_t entries = 255;
    std::size_t bytes = 4 * 1024 * 1024;
};
inline constexpr std::size_t kLeastListingBound = 255;
inline constexpr std::size_t kUnknownStorageBound = 1000;

// A PDU listing as it came: the entries that read, and each one dropped with why.
struct PduListing {
    std::vector<StoredPduEntry> entries;
    std::vector<std::string> dropped;  // "the entry at index 4: its PDU line is empty"
    std::size_t bytes = 0;
};

// ListMessages, then each entry as it comes, until the listing's final result; or, from a
// modem that gives none, until `quiet` passes on the monotonic clock without a new entry.
ListingEnd ListUntilEnd(Telvara& mm, EventPump& pump, std::chrono::milliseconds quiet,
                        const std::function<void(const ListedEntry&)>& each);
// The same in PDU mode (ListStoredPdus): every entry into `listing`, in the order listed, up
// to `bound`; an entry dropped by the driver's queue is named too.
ListingEnd ListPdusUntilEnd(Telvara& mm, EventPump& pump, std::chrono::milliseconds quiet,
                            const ListingBound& bound, PduListing& listing);
// Each entry dropped from `listing` named on err, and a listing cut at `bound` said to be;
// true when nothing was dropped or cut.
bool TellWhatWasDropped(const PduListing& listing, ListingEnd end, const ListingBound& bound,
                        CliOutput& output);
// The bound of a listing of a storage that holds `total` (0 when not known).
ListingBound BoundOfStorage(int total);
// The quiet time of a listing: kListQuietTime, or --timeout when that is shorter.
std::chrono::milliseconds ListQuietTime(const CliRequest& request);
