#pragma once

#include <chrono>
#include <cstddef>

// One direction of a serial line of `baud`: a byte takes ten bit times on it (start bit, eight
// data bits, stop bit), so what passes is held back until the line could have carried it.
// 0 baud: no pacing, as a pty carries bytes.
class LinePacing {
public:
    using Clock = std::chrono::steady_clock;

    explicit LinePacing(int baud = 0) : baud_(baud) {}
    bool Paced() const { return baud_ > 0; }
    // When `bytes` more will have passed, starting once what passed before has. Bytes that
    // come within kBackToBack of the line going free follow on without a gap, as a UART's
    // queue sends them: the gap is only the simulator waking late from its last wait.
    Clock::time_point Carry(std::size_t bytes, Clock::time_point now);
    static constexpr std::chrono::microseconds kBackToBack{500};
    // Carry, and sleep until then.
    void Wait(std::size_t bytes);

private:
    int baud_;
    Clock::time_point free_{};  // when the line is done with what passed before
};
