/*
 * Keeps each storage as a fixed row of slots, where the message with index n sits in slot n - 1
 * and a free slot is an empty optional. The constructor sets the sizes, and no slot moves
 * afterwards, so deleting one message leaves the other indexes as they are. Reads, writes by index
 * and Add use the storage chosen for reading, while AddReceived may fill another one, whose index
 * means nothing to At.
 */
#include "stored_message.h"

#include <algorithm>

MessageStore::MessageStore(std::vector<StorageSize> storages) : sizes_(std::move(storages)) {
    if (sizes_.empty())
        sizes_ = {{"SM", kCapacity}};
    // Capacities are held within 1 to kMostCapacity: 0 becomes 1 and 5000 becomes 1000. CapacityOf
    // gives this size, Storages() the one asked for.
    for (const auto& size : sizes_)
        storages_[size.name].slots.resize(std::clamp(size.capacity, 1, kMostCapacity));
    for (auto& chosen : chosen_) chosen = sizes_.front().name;
}

int MessageStore::AddTo(Storage& storage, StoredMessage message) {
    for (std::size_t i = 0; i < storage.slots.size(); ++i) {
        if (!storage.slots[i]) {
            storage.slots[i] = std::move(message);
            return static_cast<int>(i) + 1;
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
    if (!InRange(index) || index > CapacityOf(chosen_[Read]))
        return false;
    Reading().slots[index - 1] = std::move(message);
    return true;
}

StoredMessage* MessageStore::At(int index) {
    if (!InRange(index) || index > CapacityOf(chosen_[Read]) || !Reading().slots[index - 1])
        return nullptr;
    return &*Reading().slots[index - 1];
}

bool MessageStore::Erase(int index) {
    if (!InRange(index) || index > CapacityOf(chosen_[Read]))
        return false;
    Reading().slots[index - 1].reset();
    // True for a slot that was already empty as well.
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
    // `at` throws for an unknown name, so callers check with Has first.
    const auto& slots = storages_.at(name).slots;
    return static_cast<int>(std::count_if(slots.begin(), slots.end(),
                                          [](const auto& slot) { return slot.has_value(); }));
}

int MessageStore::CapacityOf(const std::string& name) const {
    return static_cast<int>(storages_.at(name).slots.size());
}
