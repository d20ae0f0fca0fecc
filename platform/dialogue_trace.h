#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "observed_serial_port_control.h"

// A trace of the dialogue with the modem, appended to a file: one line per piece written or
// read, "<seconds since start> > <bytes>" for written and "<" for read, the bytes with CR, LF
// and backslash as \r, \n and \\ and every other control or 8-bit byte as \xhh. An error of
// the port is a line with "!" and its text.
class DialogueTrace : public SerialPortObserver {
public:
    // The trace in `path`; null with `error` set when the file cannot be written.
    static std::shared_ptr<DialogueTrace> Open(const std::string& path, std::string& error);
    ~DialogueTrace() override;
    DialogueTrace(const DialogueTrace&) = delete;
    DialogueTrace& operator=(const DialogueTrace&) = delete;

    void Written(std::string_view bytes) override;
    void Read(std::string_view bytes) override;
    void Failed(const SerialPortError& error) override;

private:
    explicit DialogueTrace(std::FILE* file);
    void Line(char direction, std::string_view text);

    std::FILE* file_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The bytes as a trace line shows them.
std::string TraceEscaped(std::string_view bytes);

// The file that TELVARA_TRACE names; empty when it is not set.
std::string TraceFileFromEnvironment();
