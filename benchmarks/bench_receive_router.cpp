// Throughput of the receive router: framing and routing of what the modem sends.
#include <benchmark/benchmark.h>

#include <string>

#include "receive_router.h"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;
constexpr std::int16_t kSlots = 16384;  // room for every line of the answer: nothing is dropped

// A listing answer: header and body lines of 60 to 80 bytes, about 14,000 lines a megabyte.
std::string ListingAnswer(std::size_t bytes) {
    std::string answer;
    for (int i = 1; answer.size() < bytes; ++i) {
        answer += "\r\n+CMGL: " + std::to_string(i % 256) +
                  ",\"REC UNREAD\",\"+15551234567\",,\"07/04/30,14:05:09-20\"\r\n";
        answer += "Meeting moved to room " + std::to_string(i) + ", bring the printed agenda\r\n";
    }
    answer.resize(bytes);
    return answer;
}

struct Drained {
    Queue responses{kSlots}, indications{kSlots}, listing{kSlots}, reports{kSlots};
    ReceiveRouter router{responses, indications, listing, reports};
    void Drain() {
        while (!responses.IsEmpty()) benchmark::DoNotOptimize(responses.Remove());
        while (!listing.IsEmpty()) benchmark::DoNotOptimize(listing.Remove());
        while (!indications.IsEmpty()) benchmark::DoNotOptimize(indications.Remove());
    }
};

void RouteInPieces(benchmark::State& state, const std::string& answer, std::size_t piece) {
    for (auto _ : state) {
        Drained d;
        for (std::size_t at = 0; at < answer.size(); at += piece) {
            d.router.Route(std::string_view(answer).substr(at, piece));
            if (d.listing.Count() > kSlots / 2)
                d.Drain();
        }
        d.Drain();
        benchmark::DoNotOptimize(d.router.ReceiveBuffer());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

void BM_ShortLines(benchmark::State& state) {
    static const std::string answer = ListingAnswer(kMegabyte);
    RouteInPieces(state, answer, static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_ShortLines)->Arg(kMegabyte)->Arg(4096)->Arg(1)->Unit(benchmark::kMillisecond);

// One line that never ends, byte by byte: the cost of each arrival must not grow with the
// length of the incomplete line.
void BM_UnendedLineByteByByte(benchmark::State& state) {
    const std::string answer(static_cast<std::size_t>(state.range(0)), 'x');
    RouteInPieces(state, answer, 1);
}
BENCHMARK(BM_UnendedLineByteByByte)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
