#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// One short message in the modem's storage, as the text-mode answers show it.
struct StoredMessage {
    std::string status = "REC UNREAD";  // REC UNREAD, REC READ, STO UNSENT, STO SENT
    std::string address;                // originator (received) or destination (stored)
    std::string alpha;                  // the phone book's name for the address, often none
    std::string timestamp;              // service centre time "yy/MM/dd,hh:mm:ss+zz"
    bool data = false;                  // 8-bit data: body holds the octets
    std::string body;                   // UTF-8 text, or the octets of data
    // The SMS-DELIVER (hex, SMSC field first) that the message came in through the network,
    // which PDU mode gives as it stands: a part of a long message keeps its header so. The
    // fields above are read from it. Empty for a message that came as text.
    std::string pdu = {};

    bool operator==(const StoredMessage&) const = default;
};

// A storage of the modem (TS 27.005 3.2.2): its name and how many messages it holds.
struct StorageSize {
    std::string name;
    int capacity = 0;
};

// The modem's message storages ("SM" alone unless the profile names others), each with
// indexes 1 to its capacity. Reads, listings and deletes go to the storage chosen for reading
// (<mem1> of AT+CPMS), messages from the network to the one chosen for receiving (<mem3>).
class MessageStore {
public:
    static constexpr int kCapacity = 255;  // what one storage holds unless told
    // The most that one storage holds: a phone's own memory may hold more than the 255 that
    // one octet numbers.
    static constexpr int kMostCapacity = 1000;

    explicit MessageStore(std::vector<StorageSize> storages = {{"SM", kCapacity}});

    // In the storage chosen for reading.
    // Stores at the lowest free index and returns it; 0 when the storage is full.
    int Add(StoredMessage message);
    bool Put(int index, StoredMessage message);  // false: index out of range
    StoredMessage* At(int index);                // null when empty or out of range
    bool Erase(int index);                       // false: index out of range
    static bool InRange(int index) { return index >= 1 && index <= kMostCapacity; }
    // An index of the storage chosen for reading.
    bool Holds(int index) const { return index >= 1 && index <= CapacityOf(chosen_[Read]); }
    int Count() const;

    // A message from the network, into the storage chosen for receiving; its index, 0 when
    // that storage is full.
    int AddReceived(StoredMessage message);
    // Into the storage of that name (a status report into "SR"); 0 when it is full.
    int AddInto(const std::string& name, StoredMessage message);

    enum Role { Read = 0, Write = 1, Receive = 2 };
    const std::vector<StorageSize>& Storages() const { return sizes_; }
    bool Has(const std::string& name) const { return storages_.count(name) > 0; }
    const std::string& Chosen(Role role) const { return chosen_[role]; }
    bool Choose(Role role, const std::string& name);
    int CountOf(const std::string& name) const;
    int CapacityOf(const std::string& name) const;

private:
    struct Storage {
        std::vector<std::optional<StoredMessage>> slots;  // one for each index
    };
    static int AddTo(Storage& storage, StoredMessage message);
    Storage& Reading() { return storages_.at(chosen_[Read]); }
    const Storage& Reading() const { return storages_.at(chosen_[Read]); }

    std::vector<StorageSize> sizes_;
    std::map<std::string, Storage> storages_;
    std::string chosen_[3];
};
