/*
 * Plays a modem from a script: a written text with a known answer queues that answer's pieces, and
 * DeliverNext hands over one per call.
 */
#include "scripted_modem.h"

bool ScriptedSerialPort::DeliverNext() {
    if (pending_.empty())
        return false;
    const std::string piece = pending_.front().text;
    pending_.pop_front();
    Deliver(piece);
    return true;
}

void ScriptedSerialPort::Written(const std::string& text) {
    written += text;
    const auto answer = answers_.find(text);
    if (answer == answers_.end())
        return;
    auto delay = answer->second.delay;
    for (const auto& piece : answer->second.pieces) {
        pending_.push_back({piece, delay});
        // The delay belongs to the first piece; the others follow without one.
        delay = {};
    }
}
