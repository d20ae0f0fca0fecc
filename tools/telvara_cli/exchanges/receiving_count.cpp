#include "receiving_count.h"

#include <algorithm>

#include "cli_storage.h"

void ReceivingCount::Heard(const std::optional<StorageUse>& use, CliOutput& output) {
    if (use)
        use_ = use;
    const bool full = use_ && use_->Full();
    if (full && !full_)
        WarnStorageFull(*use_, output);
    full_ = full;
}

void ReceivingCount::Ask(Telvara& mm, CliOutput& output) {
    Heard(ReceivingStorage(mm), output);
}

void ReceivingCount::Change(int change, Telvara& mm, CliOutput& output) {
    if (!use_)
        return;
    use_->used = std::max(0, use_->used + change);
    // Only the modem knows: others may have deleted meanwhile, or its count was off.
    if (use_->Full() && !full_) {
        const auto told = ReceivingStorage(mm);
        if (!told)
            use_.reset();  // not counted further: full only on the modem's word
        return Heard(told, output);
    }
    full_ = use_->Full();
}
