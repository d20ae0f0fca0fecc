/*
 * Finds which sent part a status report belongs to. MatchReport narrows the parts by reference and
 * recipient, then takes the one nearest in time; recipients are compared by their digits, without
 * the plus and leading zeros.
 */
#include "report_matching.h"

#include <limits>

namespace {

// Fewer digits than a subscriber number has do not tell numbers apart: short codes must be
// equal.
constexpr std::size_t kLeastSuffixDigits = 6;

std::string_view SignificantDigits(std::string_view number) {
    if (number.starts_with('+'))
        number.remove_prefix(1);
    // All leading zeros go, so an international number written with "00" equals the same one
    // written with "+". Zeros alone leave an empty view.
    const std::size_t first = number.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : number.substr(first);
}

}  // namespace

bool SameRecipient(std::string_view sent, std::string_view reported) {
    const std::string_view a = SignificantDigits(sent);
    const std::string_view b = SignificantDigits(reported);
    // With no digits left on one side, the texts must be equal as written; otherwise "0" and "00"
    // would pass for the same number.
    if (a.empty() || b.empty())
        return sent == reported;
    if (a == b)
        return true;
    const std::string_view shorter = a.size() < b.size() ? a : b;
    const std::string_view longer = a.size() < b.size() ? b : a;
    // "01711234567" is cut to "1711234567", which ends "491711234567", so the two match. The short
    // code "4567" ends it too, but has fewer than six digits and does not.
    return shorter.size() >= kLeastSuffixDigits && longer.ends_with(shorter);
}

std::optional<std::size_t> MatchReport(std::span<const SentPart> sent,
                                       const sms::StatusReport& report) {
    const sms::Timestamp& stamp = report.serviceCentreTime;
    std::optional<std::size_t> best;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const SentPart& part = sent[i];
        if (part.reference != report.messageReference ||
            !SameRecipient(part.recipient, report.recipient.text))
            continue;
        // Without a time stamp to go by, the latest send.
        const std::int64_t distance = stamp.valid
                                          ? std::abs(part.sentAt - stamp.UtcSeconds())
                                          : std::numeric_limits<std::int64_t>::max() - part.sentAt;
        // Equality lets the later entry win a tie, and lets a distance equal to the starting
        // maximum still count as a match.
        if (distance <= bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}
