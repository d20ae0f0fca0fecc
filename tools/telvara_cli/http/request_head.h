#pragma once

#include <QByteArray>
#include <QString>

// The head of a request as it arrives, looked at before Qt's parser reads it: what it lacks
// to be sound. Empty reason: nothing to say yet (or the head is sound).
struct HeadCheck {
    int status = 0;  // 400, 413, 431; 0: sound or not yet whole
    QString reason;
};

// `data`: the bytes of a request from its first byte on, as far as they have come.
HeadCheck CheckRequestHead(const QByteArray& data, qsizetype mostBody);
