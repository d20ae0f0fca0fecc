// Coding and joining of short messages, in parts a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sms/coding.h"

namespace {

const sms::Address kSender{"+4712345678", 0x91};

// Cuts by bytes, so the piece must be ASCII, and it must not be empty because of the modulo. A
// piece of 47 characters asked for 1000 gives 21 whole copies and 13 characters more.
std::string Repeated(std::string_view piece, std::size_t characters) {
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) text += piece[i % piece.size()];
    return text;
}

// Characters of Polish, Greek, Russian, Chinese and emoji: UCS2.
std::string UnicodeText(std::size_t characters) {
    const std::string sample =
        "Zażółć gęślą jaźń. Καλημέρα. Привет, мир! 你好世界 "
        "😀🙂 ";
    // A code point takes at most four bytes of UTF-8, so 4 * characters bytes hold at least that
    // many: 1600 bytes for 400.
    std::string text;
    while (text.size() < 4 * characters) text += sample;
    // Cut by code points, since a cut by bytes could fall inside a character and leave invalid
    // UTF-8.
    const auto codePoints = *sms::CodePointsOfUtf8(text);
    return sms::Utf8OfCodePoints(std::u32string_view(codePoints).substr(0, characters));
}

// Counts the parts made, not the texts, so that long and short texts compare. The text must be one
// that can be encoded, as the result is used unchecked.
void Encode(benchmark::State& state, const std::string& text) {
    std::size_t parts = 0;
    for (auto _ : state) {
        const auto encoded = sms::EncodeSubmitText("+4712345678", text, {42, false});
        parts += encoded->pdus.size();
        benchmark::DoNotOptimize(encoded);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(parts));
}

void BM_EncodeGsmText(benchmark::State& state) {
    // Static, so the text is built once however often the library calls this function. The
    // brackets are in the GSM extension table and take two septets each.
    static const std::string text =
        Repeated("The quick brown fox [jumps] over 10 lazy dogs. ", 1000);
    Encode(state, text);
}
BENCHMARK(BM_EncodeGsmText);

void BM_EncodeUnicodeText(benchmark::State& state) {
    static const std::string text = UnicodeText(400);  // seven parts
    Encode(state, text);
}
BENCHMARK(BM_EncodeUnicodeText);

// A storage of `parts` parts: messages of three parts, from nine senders, shuffled.
std::vector<sms::EncodedPdu> StoredParts(std::size_t parts) {
    std::vector<sms::EncodedPdu> pdus;
    const std::string text = UnicodeText(190);  // three parts
    // Adds whole messages until there are enough: 85 for 255 parts, 3334 (10002 parts) for 10,000.
    // The resize below then drops the surplus, which leaves the last message of the larger storage
    // incomplete.
    for (int message = 0; pdus.size() < parts; ++message) {
        // Sender and `message & 0xFF` together repeat after 2304 messages, so in the larger
        // storage message 2304 shares both with message 0 and differs in its minute, 24 against 0.
        const sms::Address sender{"+47123456" + std::to_string(message % 9), 0x91};
        const sms::Timestamp time{2024, 3, 9, 12, message % 60, 0, 4, true};
        for (auto& pdu : *sms::EncodeDeliverText(sender, time, text, message & 0xFF))
            pdus.push_back(std::move(pdu));
    }
    pdus.resize(parts);
    // The fixed seed gives the same order at each run, so that timings can be compared.
    std::shuffle(pdus.begin(), pdus.end(), std::mt19937(7));
    return pdus;
}

void BM_DecodeDeliverParts(benchmark::State& state) {
    const auto pdus = StoredParts(255);
    for (auto _ : state)
        for (const auto& pdu : pdus) benchmark::DoNotOptimize(sms::DecodeDeliver(pdu.hex));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pdus.size()));
}
BENCHMARK(BM_DecodeDeliverParts);

// Numbers the parts from 1 in their shuffled order. Each PDU must decode, which those from the
// encoder above are expected to do.
std::vector<sms::StoredDeliver> Decoded(const std::vector<sms::EncodedPdu>& pdus) {
    std::vector<sms::StoredDeliver> stored;
    for (std::size_t i = 0; i < pdus.size(); ++i)
        stored.push_back({static_cast<int>(i + 1), *sms::DecodeDeliver(pdus[i].hex)});
    return stored;
}

// Joining a storage of three-part messages.
void BM_JoinParts(benchmark::State& state) {
    // Decoded ahead of the loop, so that the joining alone is timed.
    const auto stored = Decoded(StoredParts(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(sms::JoinMessages(stored));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * stored.size()));
}
BENCHMARK(BM_JoinParts)->Arg(255)->Arg(10'000);

// One message of 255 parts, shuffled.
void BM_JoinLongestMessage(benchmark::State& state) {
    const sms::Timestamp time{2024, 3, 9, 12, 0, 0, 4, true};
    // A part of a joined 7-bit message holds 153 characters and the count of parts is one byte, so
    // these 39015 characters fill the longest message there can be.
    auto pdus = *sms::EncodeDeliverText(kSender, time, std::string(153 * 255, 'a'), 9);
    std::shuffle(pdus.begin(), pdus.end(), std::mt19937(7));
    const auto stored = Decoded(pdus);
    for (auto _ : state) benchmark::DoNotOptimize(sms::JoinMessages(stored));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * stored.size()));
}
BENCHMARK(BM_JoinLongestMessage);

// What a listing costs: decoding 255 stored PDUs and joining them.
void BM_DecodeAndJoinStorage(benchmark::State& state) {
    const auto pdus = StoredParts(255);
    for (auto _ : state) {
        std::vector<sms::StoredDeliver> stored;
        for (std::size_t i = 0; i < pdus.size(); ++i)
            stored.push_back({static_cast<int>(i + 1), *sms::DecodeDeliver(pdus[i].hex)});
        benchmark::DoNotOptimize(sms::JoinMessages(stored));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pdus.size()));
}
BENCHMARK(BM_DecodeAndJoinStorage);

}  // namespace

BENCHMARK_MAIN();
