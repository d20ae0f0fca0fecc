/*
 * Takes a modem's message listing entry by entry while the event pump runs, until a final result,
 * a quiet spell or a bound ends it. The text and the PDU listing each send their own command, then
 * hand TakeListing a callable that takes one entry; the loop and the ways it ends are shared. The
 * PDU listing also counts entries and bytes against its bound and collects what was dropped, so
 * that it can be told afterwards.
 */
#include "listing.h"

#include <algorithm>

#include "telvara.h"

namespace {

using Clock = EventPump::Clock;

// The entries of a listing that has been asked for: `take` takes one when one is there and
// hands it on. The quiet time runs afresh after each.
ListingEnd TakeListing(
    Telvara& mm, EventPump& pump, std::chrono::milliseconds quiet,
    const std::function<bool()>& take, const std::function<bool()>& full = [] { return false; }) {
    bool ended = false;
    bool ok = false;
    for (;;) {
        if (full()) {
            mm.EndListing();
            return ListingEnd::Cut;
        }
        // Fresh for each round, as is the quiet time. The condition below tries an entry before
        // the final result, so entries still waiting are handed on before the end is looked at.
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
        // One more take after EndListing, for the entry that only the quiet time has closed.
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
                            const ListingBound& bound, PduListing& listing) {
    if (!mm.ListStoredPdus())
        return ListingEnd::NotAsked;
    std::size_t taken = 0;
    bool cut = false;
    const auto take = [&] {
        Telvara::ListedPdu e;
        if (!mm.TakeListedPdu(e))
            return false;
        // One more than the storage holds: the listing is not the storage's.
        if (taken >= bound.entries || listing.bytes + e.pdu.size() > bound.bytes) {
            // The entry is discarded, but true is still returned so that the loop goes round once
            // more and full() ends the listing there. With a bound of 255 entries, the 256th gets
            // here.
            cut = true;
            return true;
        }
        // An entry with a problem counts towards both bounds too, so a run of unreadable ones also
        // comes to an end.
        ++taken;
        listing.bytes += e.pdu.size();
        if (!e.problem.empty())
            listing.dropped.push_back(
                (e.index >= 0 ? "the entry at index " + std::to_string(e.index) : "an entry") +
                ": " + e.problem);
        else
            listing.entries.push_back({e.index, e.status, std::move(e.pdu)});
        return true;
    };
    const ListingEnd end = TakeListing(mm, pump, quiet, take, [&] { return cut; });
    if (const int lost = mm.DroppedListedEntries(); lost > 0)
        listing.dropped.push_back(std::to_string(lost) +
                                  " entries: they came faster than they were taken");
    return end;
}

std::chrono::milliseconds ListQuietTime(const CliRequest& request) {
    if (!request.timeout)
        return kListQuietTime;
    return std::min(kListQuietTime,
                    Milliseconds(*request.timeout));
}

bool TellWhatWasDropped(const PduListing& listing, ListingEnd end, const ListingBound& bound,
                        CliOutput& output) {
    for (const auto& dropped : listing.dropped) output.Warning("dropped " + dropped);
    if (end == ListingEnd::Cut)
        output.Warning("the listing was cut after " +
                       std::to_string(listing.entries.size() + listing.dropped.size()) +
                       " entries (" + std::to_string(listing.bytes) +
                       " bytes): the modem went on past what its storage holds (" +
                       std::to_string(bound.entries) + ")");
    // Refused, Quiet and NotAsked do not make this false: the caller has to look at `end` itself
    // for those.
    return listing.dropped.empty() && end != ListingEnd::Cut;
}

ListingBound BoundOfStorage(int total) {
    ListingBound bound;
    if (total <= 0) {
        bound.entries = kUnknownStorageBound;
        return bound;
    }
    // A total of 10 gives 255 and one of 500 gives 500; 0 or less has already left above with
    // 1000.
    bound.entries = std::max<std::size_t>(kLeastListingBound,
                                          static_cast<std::size_t>(std::max(0, total)));
    return bound;
}
