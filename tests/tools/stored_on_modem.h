#pragma once

// Messages stored on a simulated modem at its start, for the tests that check that every one
// of them is taken: "stored 1", "stored 2", ... from one phone.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace stored_on_modem {

// modem-sim's message file of `count` messages.
inline std::string MessageFile(int count) {
    std::string file;
    for (int i = 1; i <= count; ++i)
        file += "from +15551230002\ntime 24/05/01,10:00:00+00\ntext stored " + std::to_string(i) +
                "\n\n";
    return file;
}

// Their texts, sorted as text.
inline std::vector<std::string> Texts(int count) {
    std::vector<std::string> texts;
    for (int i = 1; i <= count; ++i) texts.push_back("stored " + std::to_string(i));
    std::sort(texts.begin(), texts.end());
    return texts;
}

// A modem of the table: its profile, its faults, how many it stores.
struct StoredCase {
    const char* name;
    const char* profile;
    std::vector<std::string> faults;
    int stored;
};

inline void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace stored_on_modem
