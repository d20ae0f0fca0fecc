/*
 * Works out how a text is to be sent: in which alphabet, whether one message holds it, and where
 * it is cut if not. The text is first decoded to code points, and its length is counted in units
 * of the chosen alphabet, not in UTF-8 bytes. CutText and MeasureText use the same helpers and
 * limits, so the number of parts measured is the number cut.
 */
#include "sms/text_parts.h"

#include <random>

#include <algorithm>

#include "sms/gsm_alphabet.h"
#include "sms/ucs2.h"
#include "sms/utf8.h"

namespace sms {
namespace {

// One character can take more than one unit: the euro sign is two septets in the GSM alphabet, and
// a character above U+FFFF is two 16-bit units.
std::size_t UnitsOf(Alphabet alphabet, char32_t c) {
    return static_cast<std::size_t>(alphabet == Alphabet::Gsm7 ? GsmFormOf(c).count
                                                               : Ucs2UnitsOf(c));
}

std::size_t TotalUnits(Alphabet alphabet, std::u32string_view text) {
    std::size_t units = 0;
    for (const char32_t c : text) units += UnitsOf(alphabet, c);
    return units;
}

// Where each part starts: a character goes to the next part when it does not fit whole.
std::vector<std::size_t> PartStarts(Alphabet alphabet, std::u32string_view text,
                                    std::size_t perPart) {
    std::vector<std::size_t> starts{0};
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t units = UnitsOf(alphabet, text[i]);
        // With 153 units to a part, a two-unit character met at 152 opens the next part and leaves
        // one unit unused. The number of parts can therefore exceed what dividing the total would
        // give.
        if (used + units > perPart) {
            starts.push_back(i);
            used = 0;
        }
        used += units;
    }
    return starts;
}

}  // namespace

Alphabet AlphabetFor(std::u32string_view text) {
    // A single character without a GSM form moves the whole text to UCS-2. An empty text counts as
    // GSM, and CutText makes one empty part of it.
    return std::all_of(text.begin(), text.end(), HasGsmForm) ? Alphabet::Gsm7 : Alphabet::Ucs2;
}

Result<TextParts> CutText(std::string_view text, int reference) {
    auto codePoints = CodePointsOfUtf8(text);
    if (!codePoints)
        return Result<TextParts>::Failure(codePoints.error);
    const std::u32string_view all = *codePoints;
    TextParts cut;
    cut.alphabet = AlphabetFor(all);
    const bool gsm = cut.alphabet == Alphabet::Gsm7;
    if (TotalUnits(cut.alphabet, all) <= (gsm ? kSingleSeptets : kSingleUcs2Units)) {
        cut.parts.push_back(UserData{cut.alphabet, std::nullopt, std::string(text), {}});
        return Success(std::move(cut));
    }
    const auto starts = PartStarts(cut.alphabet, all, gsm ? kPartSeptets : kPartUcs2Units);
    if (starts.size() > kMostParts)
        return Result<TextParts>::Failure("the text needs " + std::to_string(starts.size()) +
                                          " parts; a message has at most 255");
    const int count = static_cast<int>(starts.size());
    for (int i = 0; i < count; ++i) {
        // A part ends where the next one starts, so no character is lost or sent twice.
        const std::size_t end = i + 1 < count ? starts[i + 1] : all.size();
        const auto piece = all.substr(starts[i], end - starts[i]);
        cut.parts.push_back(UserData{cut.alphabet,
                                     Concatenation{reference & 0xFF, count, i + 1},
                                     Utf8OfCodePoints(piece),
                                     {}});
    }
    return Success(std::move(cut));
}

Result<TextSize> MeasureText(std::string_view text) {
    auto codePoints = CodePointsOfUtf8(text);
    if (!codePoints)
        return Result<TextSize>::Failure(codePoints.error);
    const std::u32string_view all = *codePoints;
    TextSize size;
    size.alphabet = AlphabetFor(all);
    const bool gsm = size.alphabet == Alphabet::Gsm7;
    size.units = TotalUnits(size.alphabet, all);
    size.capacity = gsm ? kSingleSeptets : kSingleUcs2Units;
    if (size.units > size.capacity) {
        const std::size_t perPart = gsm ? kPartSeptets : kPartUcs2Units;
        size.parts = PartStarts(size.alphabet, all, perPart).size();
        // Once the text is split, the capacity is that of all its parts together: two parts of 153
        // give 306. Unlike CutText, no limit is set on their number.
        size.capacity = size.parts * perPart;
    }
    return Success(size);
}

int NextConcatenationReference(std::optional<int> last) {
    // The reference fits one octet, so 255 is followed by 0.
    if (last)
        return (*last + 1) % 256;
    std::random_device device;
    return std::uniform_int_distribution<int>(0, 255)(device);
}

}  // namespace sms
