/*
 * Keeps the last concatenation reference of a device in a small text file and derives the next one
 * from it. Peek only computes; Take also writes the number down, so that the following call counts
 * on from it.
 */
#include "reference_count.h"

#include <charconv>

#include "sms/text_parts.h"
#include "state_file.h"

std::string ReferenceCount::PathFor(const std::string& device) {
    return StateFileFor(device, ".reference");
}

// A file that does not hold a reference counts as none.
std::optional<int> ReferenceCount::Last() const {
    const std::string text = ReadStateFile(path_);
    int last = -1;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), last);
    // The whole file must be one number from 0 to 255, with nothing but newlines after it: "17\n"
    // reads as 17, while "17x", "256" and an empty file give none.
    if (failed != std::errc() || last < 0 || last > 255 ||
        std::string_view(end, text.data() + text.size()).find_first_not_of('\n') !=
            std::string_view::npos)
        return std::nullopt;
    return last;
}

int ReferenceCount::Peek() const {
    return sms::NextConcatenationReference(Last());
}

int ReferenceCount::Take(std::string& error) const {
    const int next = Peek();
    std::string why;
    if (!WriteStateFile(path_, std::to_string(next) + "\n", why))
        error = "cannot keep the count of long messages' references " +
                (why.starts_with(path_) ? why : path_ + ": " + why);
    return next;
}
