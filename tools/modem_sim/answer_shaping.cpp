#include "answer_shaping.h"

namespace {

constexpr const char* kCrLf = "\r\n";

bool IsMessageHeader(const std::string& line) {
    return line.starts_with("+CMGR:") || line.starts_with("+CMGL:");
}

const std::vector<std::string>& LinesAt(const Profile& profile, Place place) {
    static const std::vector<std::string> none;
    const auto found = profile.unsolicitedAt.find(place);
    return found == profile.unsolicitedAt.end() ? none : found->second;
}

// As lines of an answer, which are joined by CR LF: a blank line first frames each one as
// the modem frames a line of its own (CR LF, text, CR LF).
void InsertOwnLines(const Profile& profile, Place place, Lines& lines, std::size_t at) {
    Lines own;
    for (const auto& line : LinesAt(profile, place)) {
        own.push_back("");
        own.push_back(line);
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), own.begin(), own.end());
}

}  // namespace

std::string Spaced(const Profile& profile, std::string line) {
    const std::size_t colon = line.find(':');
    const bool prefixed =
        (line.starts_with("+") || line.starts_with("^")) && colon != std::string::npos;
    if (prefixed && !profile.colonBlank && line.compare(colon + 1, 1, " ") == 0)
        line.erase(colon + 1, 1);
    if (!prefixed || !profile.commaBlank)
        return line;
    std::string spaced;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        quoted ^= line[i] == '"';
        spaced += line[i];
        if (line[i] == ',' && !quoted && i > colon && line.compare(i + 1, 1, " ") != 0)
            spaced += ' ';
    }
    return spaced;
}

void ShapeAnswerLines(const Profile& profile, const std::string& command, Lines& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool header = IsMessageHeader(lines[i]);
        lines[i] = Spaced(profile, lines[i]);
        if (header)
            ++i;  // the message's text
    }
    if (command == "+CMGR" && lines.size() == 2)
        InsertOwnLines(profile, Place::AfterReadHeader, lines, 1);
    // Between listed messages, from the last back so that the places ahead stay where they are.
    for (std::size_t at = lines.size() / 2 * 2; command == "+CMGL" && at > 2;) {
        at -= 2;
        InsertOwnLines(profile, Place::BetweenListed, lines, at);
    }
}

std::string OwnLinesAt(const Profile& profile, Place place) {
    std::string text;
    for (const auto& line : LinesAt(profile, place)) text += kCrLf + line + kCrLf;
    return text;
}
