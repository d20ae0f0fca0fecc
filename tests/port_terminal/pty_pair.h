#pragma once

#include <string>

// A pseudo-terminal whose slave end stands in for COM4's device: what the terminal writes is
// read at the master end, and what is written there arrives at the terminal.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    void Write(const std::string& text);
    // Everything that has arrived at the master end and was not read yet.
    std::string ReadAvailable();
    // Closes the master end: the device goes away under the terminal.
    void HangUp();

private:
    int master_ = -1;
    std::string slavePath_;
};
