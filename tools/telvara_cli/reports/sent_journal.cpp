/*
 * Keeps two kinds of record in one file, a JSON object a line: parts that were sent, and report
 * lines held for later. The keys of an object tell the kinds apart, and each load picks out its
 * own kind. Saving one kind first reads the other back and then rewrites the file with both, so a
 * line that neither reader accepts does not outlast the next save.
 */
#include "sent_journal.h"

#include <algorithm>

#include <QJsonDocument>
#include <QJsonObject>

#include "state_file.h"

namespace {

QByteArray LineOf(const SentPart& part) {
    // std::int64_t and qint64 can be different types (long and long long on 64-bit Linux), and a
    // plain long would leave the choice of QJsonValue constructor ambiguous, hence the cast.
    const QJsonObject object{{"reference", part.reference},
                             {"recipient", QString::fromStdString(part.recipient)},
                             {"sent_at", static_cast<qint64>(part.sentAt)},
                             {"part", part.part},
                             {"parts", part.parts}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray LineOf(const std::string& report) {
    const QJsonObject object{{"report", QString::fromStdString(report)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool ReadReport(const QByteArray& line, std::string& report) {
    // Text that is not JSON gives an empty object, whose values are undefined, so a damaged line
    // fails the type test below instead of needing its own error path.
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (!o["report"].isString())
        return false;
    report = o["report"].toString().toStdString();
    return true;
}

bool ReadLine(const QByteArray& line, SentPart& part) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    // Matching a report needs these three, so a line without one is refused. Qt calls every JSON
    // number a double, whole ones included. The part numbers may be absent and then read as part 1
    // of 1.
    if (!o["reference"].isDouble() || !o["recipient"].isString() || !o["sent_at"].isDouble())
        return false;
    part = {o["reference"].toInt(), o["recipient"].toString().toStdString(),
            static_cast<std::int64_t>(o["sent_at"].toDouble()), o["part"].toInt(1),
            o["parts"].toInt(1)};
    return true;
}

}  // namespace

std::string SentJournal::PathFor(const std::string& device) {
    return StateFileFor(device, ".jsonl");
}

std::vector<QByteArray> SentJournal::Lines() const {
    const QByteArray all = QByteArray::fromStdString(ReadStateFile(path_));
    std::vector<QByteArray> lines;
    // A last line without a newline runs to the end of the contents: "a\nbc" gives "a\n" and then
    // "bc". `next` lies beyond `start` each time round, so the loop ends, and the newline kept on
    // a line is white space to the JSON parser.
    for (qsizetype start = 0; start < all.size();) {
        const qsizetype end = all.indexOf('\n', start);
        const qsizetype next = end < 0 ? all.size() : end + 1;
        lines.push_back(all.mid(start, next - start));
        start = next;
    }
    return lines;
}

std::vector<SentPart> SentJournal::Load() const {
    std::vector<SentPart> parts;
    for (const auto& line : Lines()) {
        SentPart part;
        if (ReadLine(line, part))
            parts.push_back(part);
    }
    return parts;
}

std::vector<std::string> SentJournal::LoadReports() const {
    std::vector<std::string> reports;
    for (const auto& line : Lines()) {
        std::string report;
        if (ReadReport(line, report))
            reports.push_back(report);
    }
    return reports;
}

bool SentJournal::Save(const std::vector<SentPart>& parts, std::string& error) const {
    // The write replaces the whole file, so the reports must be read back first or they would be
    // lost.
    return Write(parts, LoadReports(), error);
}

bool SentJournal::SaveReports(const std::vector<std::string>& reports, std::string& error) const {
    // The same the other way round: an empty `reports` clears those kept, while the parts stay.
    return Write(Load(), reports, error);
}

bool SentJournal::Write(const std::vector<SentPart>& parts, const std::vector<std::string>& reports,
                        std::string& error) const {
    // Recipients and times are the owner's business: the folders 0700, the journal 0600.
    std::string why;
    QByteArray contents;
    // Parts go before reports whatever their order in the old file. Order within each kind is
    // kept, and the oldest-first loads depend on nothing more.
    for (const auto& part : parts) contents += LineOf(part);
    for (const auto& report : reports) contents += LineOf(report);
    if (!WriteStateFile(path_, contents.toStdString(), why)) {
        // The reason names the file, or the folder that failed.
        error = "cannot write the journal of sent messages " +
                (why.starts_with(path_) ? why : path_ + ": " + why);
        return false;
    }
    return true;
}

std::vector<SentPart> RecentParts(std::vector<SentPart> parts, std::int64_t now) {
    // A part exactly 604800 seconds old is still kept. One dated after `now`, as when the clock
    // was set back, has a negative age and stays too.
    std::erase_if(parts, [&](const SentPart& p) { return now - p.sentAt > kKeepSentSeconds; });
    return parts;
}
