#include "stored_message.h"

#include <algorithm>

MessageStore::MessageStore(std::vector<StorageSize> storages) : sizes_(std::move(storages)) {
    if (sizes_.empty())
        sizes_ = {{"SM", kCapacity}};
    for (const auto& size : sizes_)
        storages_[size.name].capacity = std::clamp(size.capacity, 1, kCapacity);
    for (auto& chosen : chosen_) chosen = sizes_.front().name;
}

int MessageStore::AddTo(Storage& storage, StoredMessage message) {
    for (int index = 1; index <= storage.capacity; ++index) {
        if (!storage.slots[index - 1]) {
            storage.slots[index - 1] = std::move(message);
            return index;
        }
    }
    return 0;
}

int MessageStore::Add(StoredMessage message) {
    return AddTo(Reading(), std::move(message));
}

int MessageStore::AddReceived(StoredMessage message) {
    return AddTo(storages_.at(chosen_[Receive]), std::move(message));
}

int MessageStore::AddInto(const std::string& name, StoredMessage message) {
    return Has(name) ? AddTo(storages_.at(name), std::move(message)) : 0;
}

bool MessageStore::Put(int index, StoredMessage message) {
    if (!InRange(index) || index > Reading().capacity)
        return false;
    Reading().slots[index - 1] = std::move(message);
    return true;
}

StoredMessage* MessageStore::At(int index) {
    if (!InRange(index) || !Reading().slots[index - 1])
        return nullptr;
    return &*Reading().slots[index - 1];
}

bool MessageStore::Erase(int index) {
    if (!InRange(index) || index > Reading().capacity)
        return false;
    Reading().slots[index - 1].reset();
    return true;
}

int MessageStore::Count() const {
    return CountOf(chosen_[Read]);
}

bool MessageStore::Choose(Role role, const std::string& name) {
    if (!Has(name))
        return false;
    chosen_[role] = name;
    return true;
}

int MessageStore::CountOf(const std::string& name) const {
    const auto& slots = storages_.at(name).slots;
    return static_cast<int>(std::count_if(slots.begin(), slots.end(),
                                          [](const auto& slot) { return slot.has_value(); }));
}

int MessageStore::CapacityOf(const std::string& name) const {
    return storages_.at(name).capacity;
}
