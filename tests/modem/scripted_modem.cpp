#include "scripted_modem.h"

bool ScriptedSerialPort::DeliverNext() {
    if (pending_.empty())
        return false;
    const std::string piece = pending_.front();
    pending_.pop_front();
    Deliver(piece);
    return true;
}

void ScriptedSerialPort::Written(const std::string& text) {
    written += text;
    if (const auto answer = answers_.find(text); answer != answers_.end())
        for (const auto& piece : answer->second) pending_.push_back(piece);
}
