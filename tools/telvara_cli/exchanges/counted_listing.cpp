/*
 * Runs a PDU listing and compares the number of entries it gave with the used count the modem
 * reports right after, repeating the listing while that count is higher. The result is the last
 * listing made, even when it still falls short. The two optional outputs are rewritten after each
 * listing that succeeded, so they describe the last of those.
 */
#include "counted_listing.h"

#include <string>

#include "message_storage.h"
#include "telvara.h"

namespace {

// What is stored where entries are listed (AT+CPMS?'s first role), when more than `seen`.
std::optional<int> StoredBeyond(const std::optional<std::vector<StorageUse>>& uses,
                                std::size_t seen) {
    // Only a shortfall counts: with 5 stored, a listing of 5 or 6 entries gives none here, and one
    // of 4 gives 5.
    if (!uses || uses->empty() || uses->front().used <= static_cast<int>(seen))
        return std::nullopt;
    return uses->front().used;
}

}  // namespace

std::optional<std::vector<StoredPduEntry>> ListCounted(
    Telvara& mm, CliOutput& output, const ListOnce& list, bool* endedShort,
    std::optional<std::vector<StorageUse>>* uses) {
    for (int listing = 1;; ++listing) {
        std::size_t seen = 0;
        auto entries = list(seen);
        if (!entries)
            return std::nullopt;
        const auto counts = QueryStorageUse(mm);
        if (uses)
            *uses = counts;
        const auto stored = StoredBeyond(counts, seen);
        if (endedShort)
            *endedShort = stored.has_value();
        if (!stored)
            return entries;
        const bool again = listing < kListingTries;
        output.Warning("the listing gave " + std::to_string(seen) + " entries, but the storage holds " +
                       std::to_string(*stored) +
                       (again ? ": listing it again"
                             : " after " + std::to_string(kListingTries) + " listings"));
        if (!again)
            return entries;
    }
}
