#include "listing.h"

#include <algorithm>

#include "telvara.h"

namespace {

using Clock = EventPump::Clock;

// The entries of a listing that has been asked for: `take` takes one when one is there and
// hands it on. The quiet time runs afresh after each.
ListingEnd TakeListing(Telvara& mm, EventPump& pump, std::chrono::milliseconds quiet,
                       const std::function<bool()>& take) {
    bool ended = false;
    bool ok = false;
    for (;;) {
        bool taken = false;
        // Whatever the pump asks after the condition held, what was taken stays taken.
        pump.PumpUntil(
            [&] { return taken || ended || (taken = take()) || (ended = mm.CheckListEnd(ok)); },
            Clock::now() + quiet);
        if (taken)
            continue;
        if (ended)
            return ok ? ListingEnd::Ok : ListingEnd::Refused;
        // Without a final result the last text has no end but the quiet time.
        mm.EndListing();
        take();
        return ListingEnd::Quiet;
    }
}

}  // namespace

ListingEnd ListUntilEnd(Telvara& mm, EventPump& pump, std::chrono::milliseconds quiet,
                        const std::function<void(const ListedEntry&)>& each) {
    if (!mm.ListMessages())
        return ListingEnd::NotAsked;
    return TakeListing(mm, pump, quiet, [&] {
        ListedEntry e;
        if (!mm.CheckListMessages(e.index, e.unread, e.number, e.timestamp, e.msg))
            return false;
        each(e);
        return true;
    });
}

ListingEnd ListPdusUntilEnd(Telvara& mm, EventPump& pump, std::chrono::milliseconds quiet,
                            std::vector<StoredPduEntry>& entries) {
    if (!mm.ListStoredPdus())
        return ListingEnd::NotAsked;
    return TakeListing(mm, pump, quiet, [&] {
        std::int16_t index = 0;
        StoredPduEntry e;
        if (!mm.CheckListedPdu(index, e.status, e.pdu))
            return false;
        e.index = index;
        entries.push_back(std::move(e));
        return true;
    });
}

std::chrono::milliseconds ListQuietTime(const CliRequest& request) {
    if (!request.timeout)
        return kListQuietTime;
    return std::min(kListQuietTime,
                    std::chrono::milliseconds(static_cast<long>(*request.timeout * 1000)));
}
