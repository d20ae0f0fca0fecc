#pragma once

// Messages stored on a simulated modem at its start, for the tests that check that every one
// of them is taken: "stored 1", "stored 2", ... from one phone.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// The modems whose every stored message is taken: one that does not answer AT+CPMS?, one
// storage of more than 255, and both.
inline std::vector<StoredCase> EveryEntryCases() {
    return {StoredCase{"StorageQueryUnanswered", "", {"--unanswered", "+CPMS?"}, 3},
            StoredCase{"StorageOf300Full", "storage SM 300\n", {}, 300},
            StoredCase{"StorageOf300QueryUnanswered",
                       "storage SM 300\n",
                       {"--unanswered", "+CPMS?"},
                       300}};
}

inline std::string CaseName(const ::testing::TestParamInfo<StoredCase>& info) {
    return info.param.name;
}

}  // namespace stored_on_modem
