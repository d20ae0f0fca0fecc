#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Fixed-capacity ring of strings. A queue of n slots holds n - 1 strings; adding to a full
// queue drops the string, taking from an empty one gives "".
class Queue {
public:
    Queue() { Initialize(1); }
    explicit Queue(std::int16_t slotCount) { Initialize(slotCount); }

    // Replaces the slots by n empty ones (1 to 16384).
    void Initialize(std::int16_t n);
    void Add(const std::string& s);
    std::string Remove();
    void Clear() { Head = Tail; }
    std::int16_t Count() const;
    bool IsEmpty() const { return Head == Tail; }
    bool IsFull() const;
    // How many more strings it takes before it is full.
    std::int16_t Room() const { return static_cast<std::int16_t>(SlotCount - 1 - Count()); }

private:
    std::vector<std::string> Items;
    std::int16_t SlotCount = 1;
    std::int16_t Head = 0;
    std::int16_t Tail = 0;
};
