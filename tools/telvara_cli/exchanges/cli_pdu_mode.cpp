/*
 * Lists and reads stored messages as PDUs. ListAllPdus and ReadNewPdu switch the mode themselves
 * and bring their result out in a variable captured by the work, while their InPduMode
 * counterparts expect the mode to be set. A listing is bounded by the size of the storage, and its
 * caller learns through a flag whether it came whole.
 */
#include "cli_pdu_mode.h"

#include <algorithm>

#include "cli_checks.h"
#include "cli_storage.h"
#include "listing.h"
#include "message_at_index.h"
#include "message_storage.h"
#include "pdu_mode_exchanges.h"
#include "telvara.h"
// (Qt after the driver's headers)
#include "qt_event_pump.h"

namespace {

std::optional<StoredPduEntry> ReadEntry(Telvara& mm, std::int16_t index) {
    StoredPduEntry entry{index, 0, {}};
    if (!mm.ReadStoredPdu(index, entry.status, entry.pdu))
        return std::nullopt;
    return entry;
}

}  // namespace

int InPduMode(Telvara& mm, CliOutput& output, const std::function<int()>& work) {
    int status = kExitDone;
    // A false from the two-argument overload outranks the status of the work: the failed mode
    // change is then what the command returns.
    if (!::InPduMode(mm, [&] { status = work(); }))
        return output.Failed("PDU mode (AT+CMGF=0) failed");
    return status;
}

namespace {

// The storage being read holds at most its total (AT+CPMS?); a listing longer than that, or
// than the largest storage met when the modem does not say, is not the storage's.
ListingBound BoundOfListing(Telvara& mm) {
    const auto uses = QueryStorageUse(mm);
    return BoundOfStorage(uses && !uses->empty() ? uses->front().total : 0);
}

// On both failure returns `whole` and `seen` keep the caller's values, so they mean something only
// together with a list.
std::optional<std::vector<StoredPduEntry>> ListWithin(Telvara& mm, const CliRequest& request,
                                                      CliOutput& output, ListingBound bound,
                                                      bool* whole, std::size_t* seen) {
    PduListing listing;
    const ListingEnd end =
        ListPdusUntilEnd(mm, ProgramEventPump(), ListQuietTime(request), bound, listing);
    // The output call yields an exit status; the comma drops it and returns an empty optional
    // instead.
    if (end == ListingEnd::NotAsked)
        return output.Error("the listing could not be asked for"), std::nullopt;
    if (end == ListingEnd::Refused)
        return output.Failed("the listing failed"), std::nullopt;
    const bool all = TellWhatWasDropped(listing, end, bound, output);
    if (whole)
        *whole = all;
    // With 20 entries read and 2 dropped, this is 22 while the returned list has 20.
    if (seen)
        *seen = listing.entries.size() + listing.dropped.size();
    // A member of a local is not moved by a plain return, so without the move the whole list would
    // be copied.
    return std::move(listing.entries);
}

}  // namespace

// Leaves the mode alone, for callers already inside InPduMode: a nested switch would put the modem
// back into text mode before their work is done.
std::optional<std::vector<StoredPduEntry>> ListPdusInPduMode(Telvara& mm,
                                                             const CliRequest& request,
                                                             CliOutput& output, bool* whole,
                                                             std::size_t* seen) {
    return ListWithin(mm, request, output, BoundOfListing(mm), whole, seen);
}

std::optional<std::vector<StoredPduEntry>> ListAllPdus(Telvara& mm, const CliRequest& request,
                                                       CliOutput& output, bool* whole,
                                                       std::size_t* seen) {
    std::optional<std::vector<StoredPduEntry>> listed;
    const ListingBound bound = BoundOfListing(mm);
    InPduMode(mm, output, [&] {
        listed = ListWithin(mm, request, output, bound, whole, seen);
        return listed ? kExitDone : kExitModem;
    });
    return listed;
}

int ListPdus(Telvara& mm, const CliRequest& request, CliOutput& output) {
    bool whole = true;
    const auto entries = ListAllPdus(mm, request, output, &whole);
    if (!entries)
        return kExitModem;
    // Printed before `whole` is looked at, so an incomplete listing still shows what was read and
    // only the exit status tells of the gap.
    const bool allRead = PrintStoredPdus(*entries, output);
    WarnWhenReceivingStorageFull(mm, output);
    return allRead && whole ? kExitDone : kExitModem;
}

int ReadPdu(Telvara& mm, const CliRequest& request, CliOutput& output) {
    const auto entries =
        EntriesOfMessageAt(mm, request, output, *IndexArgument(request.args.front()));
    if (!entries)
        return kExitModem;
    return PrintStoredPdus(*entries, output) ? kExitDone : kExitModem;
}

std::optional<StoredPduEntry> ReadNewPduInPduMode(Telvara& mm, std::int16_t index,
                                                  CliOutput& output) {
    auto entry = ReadEntry(mm, index);
    if (!entry)
        output.Failed("cannot read the new message " + std::to_string(index));
    return entry;
}

std::optional<StoredPduEntry> ReadNewPdu(Telvara& mm, std::int16_t index, CliOutput& output) {
    std::optional<StoredPduEntry> entry;
    InPduMode(mm, output, [&] {
        entry = ReadNewPduInPduMode(mm, index, output);
        return entry ? kExitDone : kExitModem;
    });
    return entry;
}
