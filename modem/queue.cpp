/*
 * A ring of strings in which Head is the next slot to take and Tail the next to fill. Equal
 * offsets mean empty, so one slot stays free to tell a full ring from an empty one; a ring of one
 * slot is both and takes nothing.
 */
#include "queue.h"

#include <algorithm>

namespace {
// Count() adds SlotCount and Tail in 16 bits, so the ring stays below 16385 slots.
constexpr std::int16_t kMostSlots = 16384;
}  // namespace

void Queue::Initialize(std::int16_t n) {
    SlotCount = std::clamp<std::int16_t>(n, 1, kMostSlots);
    Items.assign(static_cast<std::size_t>(SlotCount), std::string());
    Head = 0;
    Tail = 0;
}

void Queue::Add(const std::string& s) {
    if (IsFull())
        return;
    Items[static_cast<std::size_t>(Tail)] = s;
    Tail = static_cast<std::int16_t>((Tail + 1) % SlotCount);
}

std::string Queue::Remove() {
    if (IsEmpty())
        return std::string();
    std::string s = std::move(Items[static_cast<std::size_t>(Head)]);
    Head = static_cast<std::int16_t>((Head + 1) % SlotCount);
    return s;
}

std::int16_t Queue::Count() const {
    // SlotCount keeps the difference from going negative once Tail has wrapped: 8 slots, Head 6,
    // Tail 1 give 9 - 6 = 3.
    return static_cast<std::int16_t>((SlotCount + Tail - Head) % SlotCount);
}

bool Queue::IsFull() const {
    return (Tail + 1) % SlotCount == Head;
}
