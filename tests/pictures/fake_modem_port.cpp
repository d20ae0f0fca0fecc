/*
 * Plays a scripted modem: a write is logged and shown to onWritten, then the first rule matching
 * its beginning posts its pieces to the event loop, so nothing arrives inside the write.
 */
#include "fake_modem_port.h"

#include <QTimer>

void FakeModemPort::Answer(std::string prefix, std::vector<std::string> pieces) {
    answers_.emplace_back(std::move(prefix), std::move(pieces));
}

void FakeModemPort::Arrive(const std::string& piece) {
    QTimer::singleShot(0, &context_, [this, piece] { Deliver(piece); });
}

void FakeModemPort::Written(const std::string& text) {
    written += text;
    if (onWritten)
        onWritten(text);
    for (const auto& [prefix, pieces] : answers_) {
        if (!text.starts_with(prefix))
            continue;
        for (const auto& piece : pieces) Arrive(piece);
        return;
    }
}
