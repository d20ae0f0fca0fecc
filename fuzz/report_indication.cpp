// +CDS and +CDSI as the modem passes on or announces a status report: any entry is read or
// refused with a reason, and a report read encodes back to itself.
#include <cstdlib>
#include <string>

#include "report_indication.h"
#include "report_round_trip.h"
#include "sms/coding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string entry(reinterpret_cast<const char*>(data), size);
    const auto indication = CutReportIndication(entry);
    if (!indication) {
        if (indication.error.empty())
            std::abort();
        return 0;
    }
    if (indication->stored) {
        if (indication->storage.empty())
            std::abort();
        return 0;
    }
    if (const auto encoded = sms::EncodeStatusReport(indication->report)) {
        const auto again = sms::DecodeStatusReport(encoded->hex);
        if (!again || !SameAfterRoundTrip(indication->report, *again))
            std::abort();
    }
    return 0;
}
