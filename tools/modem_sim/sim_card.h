#pragma once

#include <string>

// The simulated SIM and its PIN (TS 27.007 8.3, TS 31.101 9.5): without a PIN in the profile
// it is ready from the start; with one it waits for it. Three wrong PINs in a row block it,
// and then it waits for its PUK (ten wrong PUKs block it for good).
class SimCard {
public:
    enum class State { Ready, Pin, Puk, Blocked };
    static constexpr int kPinTries = 3;
    static constexpr int kPukTries = 10;

    SimCard(std::string pin, std::string puk);

    State CurrentState() const { return state_; }
    // The code of AT+CPIN?: READY, SIM PIN, SIM PUK.
    const char* Code() const;
    int PinTriesLeft() const { return pinTries_; }
    int PukTriesLeft() const { return pukTries_; }

    // AT+CPIN=<pin>: true when it was the PIN. A wrong one costs a try.
    bool EnterPin(const std::string& pin);
    // AT+CPIN=<puk>,<newpin>: true when it was the PUK; the new PIN is then the PIN.
    bool EnterPuk(const std::string& puk, const std::string& newPin);

private:
    std::string pin_;
    std::string puk_;
    State state_;
    int pinTries_ = kPinTries;
    int pukTries_ = kPukTries;
};
