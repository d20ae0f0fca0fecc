#pragma once

// The terminal's window over a port that raises its receive event on demand, of any kind.
#include <QPlainTextEdit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "form1.h"

// A port that raises its event on demand, of any kind.
class EventPort : public SerialPortControl {
public:
    void Raise(int kind, std::string text) {
        commEvent_ = kind;
        input_ = std::move(text);
        onComm_();
    }
    void Settings(const std::string&) override {}
    void Handshaking(int) override {}
    void InputLen(int) override {}
    void RThreshold(int) override {}
    void InputMode(int) override {}
    void CommPort(std::int16_t) override {}
    std::int16_t CommPort() const override { return 4; }
    void PortOpen(bool) override {}
    bool PortOpen() const override { return true; }
    void Output(const std::string&) override {}
    std::string Input() override {
        if (failInput)
            throw SerialPortError("Receive failed");
        return std::exchange(input_, {});
    }
    int CommEvent() const override { return commEvent_; }
    void OnComm(std::function<void()> handler) override { onComm_ = std::move(handler); }

    bool failInput = false;

private:
    int commEvent_ = 0;
    std::string input_;
    std::function<void()> onComm_;
};

// The window over an EventPort, its port list filled from `choices`.
struct Terminal {
    explicit Terminal(const PortChoiceSources& choices = NoDevices())
        : form(
              [this] {
                  auto owned = std::make_unique<EventPort>();
                  port = owned.get();
                  return owned;
              },
              choices) {}
    static PortChoiceSources NoDevices() {
        PortChoiceSources none;
        none.devices = [] { return std::vector<SerialPortDescription>{}; };
        return none;
    }
    QString Log() const { return form.uxDataReceived->toPlainText(); }

    EventPort* port = nullptr;
    Form1 form;
};
