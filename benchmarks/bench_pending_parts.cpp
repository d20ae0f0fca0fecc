// watch's held parts: the cost of a new part (added and taken) while others wait for theirs,
// and of one sender's many parts under one reference (a phone that floods, or reuses its
// reference).
#include <benchmark/benchmark.h>

#include "pending_parts.h"
#include "sms/ucs2.h"
#include "sms/utf8.h"

namespace {

using Clock = PendingParts::Clock;

// Part `sequence` of 3 from a sender of its own (`who`), a long message never completed here.
sms::StoredDeliver Part(int index, int who, int sequence, int count) {
    sms::StoredDeliver stored{index, {}};
    stored.message.sender = {"+47" + std::to_string(10000000 + who), sms::kInternationalType};
    stored.message.serviceCentreTime = {2024, 3, 9, 12, 0, 0, 4, true};
    auto& data = stored.message.userData;
    data.alphabet = sms::Alphabet::Ucs2;
    if (count > 1)
        data.concatenation = sms::Concatenation{who % 256, count, sequence};
    data.text = "part " + std::to_string(sequence) + " of " + std::to_string(index);
    data.units = sms::Ucs2OctetsOf(*sms::CodePointsOfUtf8(data.text));
    return stored;
}

// A whole message of two parts arrives, part by part, while range(0) parts of unfinished
// messages are held: the rate of new parts should not depend on them.
void BM_NewPartWhilePartsAreHeld(benchmark::State& state) {
    const int held = static_cast<int>(state.range(0));
    PendingParts pending(std::chrono::hours(1));
    const Clock::time_point start{};
    for (int i = 0; i < held; ++i) pending.Add(Part(i + 1, i, 1, 3), true, start);
    pending.Take(start);
    int index = held + 1;
    int who = held;
    for (auto _ : state) {
        ++who;
        pending.Add(Part(index++, who, 1, 2), true, start);
        benchmark::DoNotOptimize(pending.Take(start));
        pending.Add(Part(index++, who, 2, 2), true, start);
        if (pending.Take(start).size() != 1)
            return state.SkipWithError("the message was not handed on whole");
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_NewPartWhilePartsAreHeld)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// Part `sequence` of `count` of message `n` from one sender under one reference, a second
// apart: all held, none whole.
sms::StoredDeliver OneSendersPart(int index, int n, int sequence, int count) {
    sms::StoredDeliver stored = Part(index, 7, sequence, count);
    stored.message.serviceCentreTime = {2024, 3, 9, 12 + n / 3600, n / 60 % 60, n % 60, 4, true};
    return stored;
}

// range(0) parts from one sender under one reference, held for an hour. range(1) numbers: 1,
// every part the first of 3 (each its own message); 2, the first and second of 3 in turn (parts
// that join, none whole). range(2): 1, each part taken as it is added, as watch does on each
// indication; 0, all taken once, as after a listing.
void BM_OneSendersPartsUnderOneReference(benchmark::State& state) {
    const int parts = static_cast<int>(state.range(0));
    const int numbers = static_cast<int>(state.range(1));
    const bool each = state.range(2) == 1;
    for (auto _ : state) {
        PendingParts pending(std::chrono::hours(1));
        const Clock::time_point start{};
        for (int i = 0; i < parts; ++i) {
            pending.Add(OneSendersPart(i + 1, i / numbers, i % numbers + 1, 3), true, start);
            if (each && !pending.Take(start).empty())
                return state.SkipWithError("a message lacking parts was handed on");
        }
        if (!pending.Take(start).empty() ||
            pending.TakeAll().size() != static_cast<std::size_t>(parts / numbers))
            return state.SkipWithError("the parts did not join as they should");
    }
    state.SetItemsProcessed(state.iterations() * parts);
}
BENCHMARK(BM_OneSendersPartsUnderOneReference)
    ->ArgsProduct({{2000, 16000}, {1, 2}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
