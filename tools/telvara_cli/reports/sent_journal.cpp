#include "sent_journal.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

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

std::vector<SentPart> SentJournal::Load() const {
    QFile file(QString::fromStdString(path_));
    std::vector<SentPart> parts;
    if (!file.open(QIODevice::ReadOnly))
        return parts;
    while (!file.atEnd()) {
        SentPart part;
        if (ReadLine(file.readLine(), part))
            parts.push_back(part);
    }
    return parts;
}

bool SentJournal::Save(const std::vector<SentPart>& parts, std::string& error) const {
    const QString path = QString::fromStdString(path_);
    QSaveFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly)) {
        error = "cannot write " + path_ + ": " + file.errorString().toStdString();
        return false;
    }
    for (const auto& part : parts) file.write(LineOf(part));
    if (!file.commit()) {
        error = "cannot write " + path_ + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

std::vector<SentPart> RecentParts(std::vector<SentPart> parts, std::int64_t now) {
    std::erase_if(parts, [&](const SentPart& p) { return now - p.sentAt > kKeepSentSeconds; });
    return parts;
}
