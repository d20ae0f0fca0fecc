/*
 * Ends a batch in the order commit, say, delete, so a crash in between leaves at worst a kept
 * message still on the modem.
 */
#include "kept_together.h"

#include "shown_message.h"

bool KeptTogether::End(const Remove& remove, const Undone& undone) {
    if (!open_)
        return true;
    open_ = false;
    auto deletes = std::move(deletes_);
    auto lines = std::move(lines_);
    deletes_.clear();
    lines_.clear();
    // A connection opened again meanwhile took the transaction with it.
    if (!store_.InBatch() || !store_.EndBatch()) {
        // With no delete waiting, no message has to be named as staying, and `undone` is not
        // called.
        if (deletes.empty())
            return output_.Warning(store_.Error()), false;
        std::vector<int> indexes;
        for (const auto& stored : deletes) indexes.push_back(stored.index);
        const bool one = indexes.size() == 1;
        output_.Warning(store_.Error() + ": the " + (one ? "message at " : "messages at ") +
                        IndexList(indexes) + " could not be kept in the store; " +
                        (one ? "it stays" : "they stay") + " on the modem");
        undone(indexes);
        return false;
    }
    for (const auto& line : lines) output_.Info(line);
    // A delete that fails is told and the loop goes on; the result stays true because the commit
    // stands.
    for (const auto& [storage, index] : deletes)
        if (!remove(storage, index))
            output_.Failed("deleting index " + std::to_string(index) + " of a message kept failed");
    return true;
}
