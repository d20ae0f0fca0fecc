/*
 * Appends serial traffic to a trace file, one line per event: the seconds since start_, a sign for
 * written, read or failed, and the escaped text. Open creates the object, which owns the stream
 * until its destructor closes it. Written, Read and Failed all escape their text and pass it to
 * Line.
 */
#include "dialogue_trace.h"

#include "private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::shared_ptr<DialogueTrace> DialogueTrace::Open(const std::string& path, std::string& error) {
    // It holds every message read and sent: for the owner alone.
    const int fd = OpenPrivateFile(path, O_WRONLY | O_APPEND | O_CREAT, error);
    // fdopen takes over the descriptor only on success; after a failure it is still ours to close.
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "a");
    if (!file) {
        if (fd >= 0) {
            // The text is made before close, which may change errno.
            error = path + ": " + std::strerror(errno);
            ::close(fd);
        }
        error = "cannot write the trace " + error;
        return nullptr;
    }
    return std::shared_ptr<DialogueTrace>(new DialogueTrace(file));
}

DialogueTrace::DialogueTrace(std::FILE* file) : file_(file) {}

DialogueTrace::~DialogueTrace() {
    std::fclose(file_);
}

void DialogueTrace::Written(std::string_view bytes) {
    Line('>', TraceEscaped(bytes));
}

void DialogueTrace::Read(std::string_view bytes) {
    Line('<', TraceEscaped(bytes));
}

void DialogueTrace::Failed(const SerialPortError& error) {
    Line('!', TraceEscaped(error.what()));
}

void DialogueTrace::Line(char direction, std::string_view text) {
    // The steady clock keeps the times in order even when the system time is changed.
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start_)
                             .count();
    // 1000005 microseconds print as "1.000005". The precision bounds the text, since a string_view
    // need not end in a null.
    std::fprintf(file_, "%lld.%06lld %c %.*s\n", static_cast<long long>(elapsed / 1'000'000),
                 static_cast<long long>(elapsed % 1'000'000), direction,
                 static_cast<int>(text.size()), text.data());
    // Each line goes out at once: the trace matters most when the program does not end well.
    std::fflush(file_);
}

// Line breaks are escaped, so an event stays on one line. The backslash is doubled to tell a real
// one from an escape; byte 0x1B becomes \x1b.
std::string TraceEscaped(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // char may be signed, and a negative value would spoil the comparisons and the index into
        // kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
        } else {
            out += c;
        }
    }
    return out;
}

std::string TraceFileFromEnvironment() {
    const char* path = std::getenv("TELVARA_TRACE");
    return path ? path : "";
}
