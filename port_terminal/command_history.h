#pragma once

#include <QString>
#include <QStringList>

// The lines sent in this run, for Up and Down in the typing box. Stepping down past the
// newest gives back what was being typed before the first step up.
class CommandHistory {
public:
    static constexpr qsizetype kLength = 100;

    void Add(const QString& line);
    // The line one step older (Up) or newer (Down) than the one shown; `typed` is the box's
    // text, kept when stepping starts.
    QString Older(const QString& typed);
    QString Newer(const QString& typed);

private:
    QStringList lines_;
    qsizetype shown_ = 0;  // index into lines_; lines_.size(): the typed text
    QString typed_;
};
