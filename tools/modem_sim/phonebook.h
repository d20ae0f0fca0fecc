#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One entry of a phonebook (TS 27.007 8.12): its number and the name beside it.
struct PhonebookEntry {
    std::string storage = "SM";  // SM (the SIM's) or ME (the modem's own)
    int index = 0;               // 0: the next free one
    std::string number;
    std::string text;            // UTF-8
    bool operator==(const PhonebookEntry&) const = default;
};

// "SM +15551230002 Alice Smith" or "ME 7 5551230003 Bob": storage, an optional index, the
// number, then the name to the end of the line. Empty with `error` set when it is not one.
std::optional<PhonebookEntry> ParsePhonebookEntry(std::string_view line, std::string& error);
// A file of such lines, "#" for comments.
bool ParsePhonebookFile(std::string_view text, std::vector<PhonebookEntry>& entries,
                        std::string& error);

// The phonebooks of the SIM and of the modem, and the one AT+CPBS chose.
class Phonebook {
public:
    static constexpr int kSimSize = 250;
    static constexpr int kModemSize = 100;
    static constexpr std::size_t kNumberLength = 40;
    static constexpr std::size_t kTextLength = 18;

    explicit Phonebook(const std::vector<PhonebookEntry>& entries = {});

    bool Has(const std::string& storage) const { return books_.count(storage) > 0; }
    const std::string& Chosen() const { return chosen_; }
    bool Choose(const std::string& storage);
    int Size() const { return books_.at(chosen_).size; }
    int Used() const { return static_cast<int>(books_.at(chosen_).entries.size()); }

    // In the chosen phonebook, by index.
    const std::map<int, PhonebookEntry>& Entries() const { return books_.at(chosen_).entries; }
    // Writes at `index` (0: the lowest free one); the index written, 0 when the book is full.
    int Write(int index, PhonebookEntry entry);
    void Erase(int index) { books_.at(chosen_).entries.erase(index); }

private:
    struct Book {
        int size = 0;
        std::map<int, PhonebookEntry> entries;
    };
    std::map<std::string, Book> books_;
    std::string chosen_ = "SM";
};
