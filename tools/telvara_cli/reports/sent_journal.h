#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report_matching.h"

class QByteArray;

// The parts that telvara sent with a status report asked for, kept from one run to the next
// so that watch can tell which send a report is about: a file for each modem's device (each
// modem counts its own references), one JSON object a line. It is written whole into a new
// file that then takes the old one's place, so that a run cut short leaves the old one. The
// file and its folders are the owner's alone, and a link at the file's name is refused.
class SentJournal {
public:
    explicit SentJournal(std::string path) : path_(std::move(path)) {}

    // $XDG_STATE_HOME/telvara/sent/<device, "/" as "_">.jsonl; ~/.local/state when unset.
    static std::string PathFor(const std::string& device);

    // The parts in the file, oldest first; a line that does not read is passed over.
    std::vector<SentPart> Load() const;
    // Writes the parts; the reports kept stay.
    bool Save(const std::vector<SentPart>& parts, std::string& error) const;
    // Status reports the modem passed on while no watch ran (during a send), as they came
    // ("+CDS: ..."), for watch --catch-up to show; oldest first.
    std::vector<std::string> LoadReports() const;
    // Writes the reports kept; the parts stay.
    bool SaveReports(const std::vector<std::string>& reports, std::string& error) const;
    const std::string& Path() const { return path_; }

private:
    std::vector<QByteArray> Lines() const;
    bool Write(const std::vector<SentPart>& parts, const std::vector<std::string>& reports,
               std::string& error) const;

    std::string path_;
};

// A service centre keeps trying a message for its validity period, a few days at most; a
// report later than this is not waited for.
inline constexpr std::int64_t kKeepSentSeconds = 7 * 24 * 3600;

// The parts sent within kKeepSentSeconds before `now` (seconds since 1970, UTC).
std::vector<SentPart> RecentParts(std::vector<SentPart> parts, std::int64_t now);
