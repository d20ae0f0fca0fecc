/*
 * Reads phonebook entries from text and keeps them in one book for the SIM and one for the modem.
 * ParsePhonebookFile cuts the text into lines for ParsePhonebookEntry, which takes words off the
 * front of a shrinking view. An entry without an index carries 0, which Write turns into the
 * lowest free place. Write works on the book that chosen_ names, so the book is selected first.
 */
#include "phonebook.h"

#include <charconv>

#include "submission_checks.h"

namespace {

// The next word of `rest`, taken off its front.
std::string_view NextWord(std::string_view& rest) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const std::size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// The whole word has to be a number that fits an int. "+15551230002" fails on its plus sign and
// "5551230003" by overflow, so both are left to be phone numbers.
std::optional<int> IndexOf(std::string_view word) {
    int value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<PhonebookEntry> ParsePhonebookEntry(std::string_view line, std::string& error) {
    PhonebookEntry entry;
    std::string_view rest = line;
    entry.storage = std::string(NextWord(rest));
    if (entry.storage != "SM" && entry.storage != "ME") {
        error = "a phonebook entry begins with SM or ME: " + std::string(line);
        return std::nullopt;
    }
    std::string_view number = NextWord(rest);
    // A word that reads as an int is taken as the index, so a short number needs an index before
    // it: "SM 112 Help" has index 112 and "Help" as its number.
    if (const auto index = IndexOf(number)) {
        const int size = entry.storage == "SM" ? Phonebook::kSimSize : Phonebook::kModemSize;
        if (*index < 1 || *index > size) {
            error = "phonebook index out of range: " + std::string(line);
            return std::nullopt;
        }
        entry.index = *index;
        number = NextWord(rest);
    }
    const std::size_t name = rest.find_first_not_of(' ');
    entry.number = std::string(number);
    entry.text = name == std::string_view::npos ? "" : std::string(rest.substr(name));
    if (!IsDialString(entry.number) || entry.number.size() > Phonebook::kNumberLength) {
        error = "not a phone number in the phonebook entry: " + std::string(line);
        return std::nullopt;
    }
    return entry;
}

bool ParsePhonebookFile(std::string_view text, std::vector<PhonebookEntry>& entries,
                        std::string& error) {
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Steps over the newline too; the last line may have none, and then end + 1 would pass the
        // end of the text.
        text.remove_prefix(std::min(end + 1, text.size()));
        // Counts blank and comment lines as well, so the number in an error matches the file.
        ++number;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.find_first_not_of(' ') == std::string_view::npos || line.front() == '#')
            continue;
        std::string why;
        const auto entry = ParsePhonebookEntry(line, why);
        if (!entry) {
            // Entries from the lines before this one stay in `entries`.
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        entries.push_back(*entry);
    }
    return true;
}

Phonebook::Phonebook(const std::vector<PhonebookEntry>& entries) {
    books_["SM"].size = kSimSize;
    books_["ME"].size = kModemSize;
    for (const auto& entry : entries) {
        // Entries go in by order: a later one with the same index replaces the earlier. The
        // storage must be SM or ME, as Write looks it up with at().
        chosen_ = entry.storage;
        Write(entry.index, entry);
    }
    chosen_ = "SM";
}

bool Phonebook::Choose(const std::string& storage) {
    if (!Has(storage))
        return false;
    chosen_ = storage;
    return true;
}

int Phonebook::Write(int index, PhonebookEntry entry) {
    Book& book = books_.at(chosen_);
    // With 1, 2 and 4 in use this stops at 3; in a full book it runs to size + 1. An index other
    // than 0 is not checked here, so the caller has to keep it in range.
    if (index == 0) {
        for (index = 1; index <= book.size && book.entries.count(index); ++index) {
        }
        if (index > book.size)
            return 0;
    }
    entry.storage = chosen_;
    entry.index = index;
    book.entries[index] = std::move(entry);
    return index;
}
