// Joining parts as a stranger's phone cuts them: any references, counts, numbers, copies and
// times. No part is lost or counted twice, and a message's text is its parts' texts in order.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "fuzz_input.h"
#include "sms/coding.h"

namespace {

// Builds up to 24 stored parts from the input, hands them to JoinMessages and checks the result
// against what went in. Each joined message has its text rebuilt from the stored parts and the
// marks for missing ones, while a tally of the indexes named across all messages shows whether
// every part was used exactly once. A check that does not hold aborts, which the fuzzer reports as
// a crash.
void Check(bool holds) {
    if (!holds)
        std::abort();
}

constexpr int kMostParts = 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::vector<sms::StoredDeliver> stored;
    while (input.RemainingBytes() > 0 && stored.size() < kMostParts) {
        // Indexes start at 1 and follow storage order, so index 3 is stored[2]; the text check
        // below relies on this.
        sms::StoredDeliver part{static_cast<int>(stored.size()) + 1, {}};
        auto& m = part.message;
        m.sender = {input.IntInRange(0, 1) ? "+4712345678" : "Telvara", sms::kInternationalType};
        m.serviceCentreTime = {2024, 3, 9, 12, input.IntInRange(0, 59), 0, 4};
        // When the bytes run out here, IntInRange gives its low bound: the part gets the zero
        // stamp and no concatenation.
        if (input.IntInRange(0, 7) == 0)
            m.serviceCentreTime = {0, 0, 0, 0, 0, 0, 0, false, false};
        // As the decoder gives a header: a part's number from 1 to the count.
        if (input.IntInRange(0, 3) != 0) {
            const int reference = input.IntInRange(0, 3);
            const int count = input.IntInRange(1, 4);
            const int sequence = input.IntInRange(1, count);
            m.userData.concatenation =
                sms::Concatenation{reference, count, sequence, input.IntInRange(0, 1) == 1};
        }
        m.userData.text = input.Text(8);
        stored.push_back(part);
    }
    const auto joined = sms::JoinMessages(stored);

    std::map<int, int> seen;  // index -> times named
    for (const auto& message : joined) {
        for (const int index : message.indexes) ++seen[index];
        for (const int index : message.duplicateIndexes) ++seen[index];
        Check(message.partCount >= 1);
        // With a count of 3 and part 2 absent, two indexes and one missing number make 3.
        Check(message.indexes.size() + message.missingParts.size() ==
              static_cast<std::size_t>(message.partCount));
        std::string expected;
        auto present = message.indexes.begin();
        for (int number = 1; number <= message.partCount; ++number) {
            const bool missing = std::find(message.missingParts.begin(), message.missingParts.end(),
                                           number) != message.missingParts.end();
            if (missing) {
                expected += sms::MissingPartMark(number, message.partCount);
            } else {
                Check(present != message.indexes.end());
                expected +=
                    stored.at(static_cast<std::size_t>(*present++ - 1)).message.userData.text;
            }
        }
        Check(expected == message.text);
    }
    // A part left out makes the map too small; one named twice, even as a duplicate, gets a count
    // of 2.
    Check(seen.size() == stored.size());
    for (const auto& [index, times] : seen) Check(times == 1 && index >= 1);
    return 0;
}
