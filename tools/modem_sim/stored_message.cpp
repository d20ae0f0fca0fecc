#include "stored_message.h"

int MessageStore::Add(StoredMessage message) {
    for (int index = 1; index <= kCapacity; ++index) {
        if (!slots_[index - 1]) {
            slots_[index - 1] = std::move(message);
            return index;
        }
    }
    return 0;
}

bool MessageStore::Put(int index, StoredMessage message) {
    if (!InRange(index))
        return false;
    slots_[index - 1] = std::move(message);
    return true;
}

StoredMessage* MessageStore::At(int index) {
    if (!InRange(index) || !slots_[index - 1])
        return nullptr;
    return &*slots_[index - 1];
}

bool MessageStore::Erase(int index) {
    if (!InRange(index))
        return false;
    slots_[index - 1].reset();
    return true;
}

int MessageStore::Count() const {
    int count = 0;
    for (const auto& slot : slots_) count += slot.has_value();
    return count;
}
