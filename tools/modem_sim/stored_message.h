#pragma once

#include <array>
#include <optional>
#include <string>

// One short message in the modem's storage, as the text-mode answers show it.
struct StoredMessage {
    std::string status = "REC UNREAD";  // REC UNREAD, REC READ, STO UNSENT, STO SENT
    std::string address;                // originator (received) or destination (stored)
    std::string alpha;                  // the phone book's name for the address, often none
    std::string timestamp;              // service centre time "yy/MM/dd,hh:mm:ss+zz"
    bool data = false;                  // 8-bit data: body holds the octets
    std::string body;                   // UTF-8 text, or the octets of data

    bool operator==(const StoredMessage&) const = default;
};

// The message storage ("SM"): indexes 1 to 255.
class MessageStore {
public:
    static constexpr int kCapacity = 255;

    // Stores at the lowest free index and returns it; 0 when the storage is full.
    int Add(StoredMessage message);
    bool Put(int index, StoredMessage message);  // false: index out of range
    StoredMessage* At(int index);                // null when empty or out of range
    bool Erase(int index);                       // false: index out of range
    static bool InRange(int index) { return index >= 1 && index <= kCapacity; }
    int Count() const;

private:
    std::array<std::optional<StoredMessage>, kCapacity> slots_;
};
