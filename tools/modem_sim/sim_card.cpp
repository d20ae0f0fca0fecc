/*
 * Keeps the SIM's lock as one state that two entry methods move: a right PIN or PUK leads to
 * Ready, and running out of tries leads to Puk and then Blocked. Each method works in its own
 * state alone, so a call at another time returns false and costs no try.
 */
#include "sim_card.h"

SimCard::SimCard(std::string pin, std::string puk)
    : pin_(std::move(pin)),
      puk_(std::move(puk)),
      state_(pin_.empty() ? State::Ready : State::Pin) {}

const char* SimCard::Code() const {
    switch (state_) {
        case State::Ready:
            return "READY";
        case State::Pin:
            return "SIM PIN";
        // Blocked reads as SIM PUK too, though EnterPuk then takes nothing.
        default:
            return "SIM PUK";
    }
}

bool SimCard::EnterPin(const std::string& pin) {
    if (state_ != State::Pin)
        return false;
    if (pin == pin_) {
        state_ = State::Ready;
        pinTries_ = kPinTries;
        return true;
    }
    // The count goes 3, 2, 1, 0, and stays at 0 until a right PUK refills it.
    if (--pinTries_ == 0)
        state_ = State::Puk;
    return false;
}

bool SimCard::EnterPuk(const std::string& puk, const std::string& newPin) {
    if (state_ != State::Puk)
        return false;
    if (puk == puk_) {
        pin_ = newPin;
        state_ = State::Ready;
        pinTries_ = kPinTries;
        pukTries_ = kPukTries;
        return true;
    }
    if (--pukTries_ == 0)
        state_ = State::Blocked;
    return false;
}
