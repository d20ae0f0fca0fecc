#pragma once

// The computer's end of a modem line opened as a plain tty, for tests that speak AT the way
// other programs do: bytes out, the modem's bytes back, no driver in between.
//
//   RawModemLine line(sim.LinkPath());
//   ASSERT_TRUE(line.Ok());
//   EXPECT_EQ(line.Exchange("AT\r"), "AT\r\r\nOK\r\n");   // the echo, then the answer
//
// Nothing here uses Qt or GoogleTest.

#include <chrono>
#include <string>
#include <string_view>

class RawModemLine {
public:
    explicit RawModemLine(const std::string& device);
    ~RawModemLine();
    RawModemLine(const RawModemLine&) = delete;
    RawModemLine& operator=(const RawModemLine&) = delete;

    bool Ok() const { return fd_ >= 0; }
    // Writes `bytes`, then reads until what came ends with a final result code or the "> "
    // prompt, or until the deadline; what came.
    std::string Exchange(const std::string& bytes,
                         std::chrono::milliseconds deadline = std::chrono::seconds(5));

private:
    int fd_ = -1;
};

// Whether the modem's output ends with a final result line (OK, ERROR, +CME ERROR: ...,
// +CMS ERROR: ...) or the prompt.
bool AnswerEnded(std::string_view got);
