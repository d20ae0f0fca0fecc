#include "scripted_modem.h"

bool ScriptedSerialPort::DeliverNext() {
    if (pending_.empty()) return false;
    input_ += pending_.front();
    pending_.pop_front();
    if (onComm_) onComm_();
    return true;
}

void ScriptedSerialPort::Settings(const std::string& text) {
    settings = text;
    ++settingsCalls;
}

void ScriptedSerialPort::CommPort(std::int16_t port) {
    if (open_) throw SerialPortError("Port already open");
    port_ = port;
}

void ScriptedSerialPort::PortOpen(bool open) {
    if (open && open_) throw SerialPortError("Port already open");
    if (open && refuseOpen) throw SerialPortError("Port not found");
    open_ = open;
}

void ScriptedSerialPort::Output(const std::string& text) {
    if (!open_) throw SerialPortError("Operation valid only when the port is open");
    written += text;
    if (const auto answer = answers_.find(text); answer != answers_.end())
        for (const auto& piece : answer->second) pending_.push_back(piece);
}

std::string ScriptedSerialPort::Input() {
    std::string all;
    all.swap(input_);
    return all;
}
