/*
 * Steps an index through the lines sent. With "a" and "b" stored and "x" typed, Older gives "b",
 * then "a", and stays there; Newer gives "b", then "x" again.
 */
#include "command_history.h"

void CommandHistory::Add(const QString& line) {
    if (!line.isEmpty() && (lines_.isEmpty() || lines_.last() != line))
        lines_.append(line);
    if (lines_.size() > kLength)
        lines_.removeFirst();
    // Sending ends the stepping, even when the line was not stored.
    shown_ = lines_.size();
    typed_.clear();
}

QString CommandHistory::Older(const QString& typed) {
    if (shown_ == lines_.size())
        typed_ = typed;
    if (shown_ == 0)
        return lines_.isEmpty() ? typed : lines_.first();
    return lines_[--shown_];
}

QString CommandHistory::Newer(const QString& typed) {
    if (shown_ == lines_.size())
        return typed;
    ++shown_;
    return shown_ == lines_.size() ? typed_ : lines_[shown_];
}
