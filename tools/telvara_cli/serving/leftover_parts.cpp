/*
 * Finds the whole message in the store that an incomplete one on the modem is left over from. The
 * incomplete text is cut at its missing marks into the texts of its parts, and a kept row matches
 * when it has all the message's indexes and contains each of those texts.
 */
#include "leftover_parts.h"

#include <algorithm>
#include <string>

#include "sms/joining.h"

namespace {

// "3,14" gives 3 and 14. After the last number find returns npos, which min turns into the list's
// size, so the loop ends.
std::vector<int> IndexesOf(const std::string& list) {
    std::vector<int> indexes;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        indexes.push_back(std::atoi(list.substr(at, end - at).c_str()));
        at = end + 1;
    }
    return indexes;
}

// The texts of the parts present, as the joined text holds them between the missing marks.
std::vector<std::string> PresentTexts(const ShownMessage& message) {
    // Starts with the whole text and cuts every piece again for each missing part: with part 2 of
    // 3 missing, the text before the mark and the text after it remain.
    std::vector<std::string> texts{message.text};
    for (const int part : message.missing) {
        const std::string mark = sms::MissingPartMark(part, message.parts);
        std::vector<std::string> split;
        for (const auto& text : texts) {
            std::size_t from = 0;
            for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, from)) {
                split.push_back(text.substr(from, at - from));
                from = at + mark.size();
            }
            split.push_back(text.substr(from));
        }
        texts = std::move(split);
    }
    std::erase(texts, std::string());
    return texts;
}

bool Holds(const StoredReceived& kept, const ShownMessage& message,
           const std::vector<std::string>& texts) {
    const std::vector<int> indexes = IndexesOf(kept.message.indexes);
    return std::all_of(message.indexes.begin(), message.indexes.end(),
                       [&](int index) {
                           return std::find(indexes.begin(), indexes.end(), index) !=
                                  indexes.end();
                       }) &&
           std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
               return kept.message.text.find(text) != std::string::npos;
           });
}

}  // namespace

std::optional<StoredReceived> LeftOf(const ShownMessage& message,
                                     const std::vector<StoredReceived>& kept) {
    // Without indexes the all_of in Holds would be true for any row, so such a message is turned
    // away here.
    if (message.missing.empty() || !message.reference || message.indexes.empty())
        return std::nullopt;
    const auto texts = PresentTexts(message);
    for (const auto& row : kept)
        if (Holds(row, message, texts))
            return row;
    return std::nullopt;
}
