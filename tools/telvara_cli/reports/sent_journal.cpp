#include "sent_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "private_file.h"

namespace {

QString StateHome() {
    const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
    return QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + "/.local/state";
}

QByteArray LineOf(const SentPart& part) {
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
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (!o["report"].isString())
        return false;
    report = o["report"].toString().toStdString();
    return true;
}

bool ReadLine(const QByteArray& line, SentPart& part) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (!o["reference"].isDouble() || !o["recipient"].isString() || !o["sent_at"].isDouble())
        return false;
    part = {o["reference"].toInt(), o["recipient"].toString().toStdString(),
            static_cast<std::int64_t>(o["sent_at"].toDouble()), o["part"].toInt(1),
            o["parts"].toInt(1)};
    return true;
}

}  // namespace

std::string SentJournal::PathFor(const std::string& device) {
    QString name = QString::fromStdString(device);
    name.replace('/', '_');
    return (StateHome() + "/telvara/sent/" + name + ".jsonl").toStdString();
}

std::vector<QByteArray> SentJournal::Lines() const {
    std::vector<QByteArray> lines;
    std::string error;  // a file that cannot be read is told when it is written
    const int fd = OpenPrivateFile(path_, O_RDONLY, error);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return lines;
    }
    while (!file.atEnd()) lines.push_back(file.readLine());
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
    return Write(parts, LoadReports(), error);
}

bool SentJournal::SaveReports(const std::vector<std::string>& reports, std::string& error) const {
    return Write(Load(), reports, error);
}

bool SentJournal::Write(const std::vector<SentPart>& parts, const std::vector<std::string>& reports,
                        std::string& error) const {
    // Recipients and times are the owner's business: the folders 0700, the journal 0600.
    const QString folder = QFileInfo(QString::fromStdString(path_)).absolutePath();
    const QString above = QFileInfo(folder).absolutePath();
    const bool inStateFolder =
        QFileInfo(folder).fileName() == "sent" && QFileInfo(above).fileName() == "telvara";
    std::string why;
    QByteArray contents;
    for (const auto& part : parts) contents += LineOf(part);
    for (const auto& report : reports) contents += LineOf(report);
    if ((inStateFolder && !MakePrivateFolder(above.toStdString(), why)) ||
        !MakePrivateFolder(folder.toStdString(), why) || !IsPrivatePlace(path_, why) ||
        !ReplacePrivateFile(path_, contents.toStdString(), why)) {
        // The reason names the file, or the folder that failed.
        error = "cannot write the journal of sent messages " +
                (why.starts_with(path_) ? why : path_ + ": " + why);
        return false;
    }
    return true;
}

std::vector<SentPart> RecentParts(std::vector<SentPart> parts, std::int64_t now) {
    std::erase_if(parts, [&](const SentPart& p) { return now - p.sentAt > kKeepSentSeconds; });
    return parts;
}
