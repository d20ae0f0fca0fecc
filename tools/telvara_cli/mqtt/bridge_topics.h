#pragma once

#include <optional>
#include <string>

// The bridge's topics under its prefix (telvara by default):
//   PREFIX/status                  online, or offline as the last will (retained)
//   PREFIX/MODEM/state             the gateway of MODEM: held, signal, queue (retained)
//   PREFIX/MODEM/EVENT             each event of MODEM (message.received, ...), QoS 1
//   PREFIX/send, PREFIX/MODEM/send requests to send; PREFIX/send/result their outcomes
//   PREFIX/MODEM/notify/DIGITS     a text to send to +DIGITS (Home Assistant's notify)
// MODEM is the gateway's modem name made a topic level: letters, digits, - and _.
std::string ModemTopicName(const std::string& modem);

struct BridgeTopics {
    std::string prefix;

    std::string Status() const { return prefix + "/status"; }
    std::string Send() const { return prefix + "/send"; }
    std::string SendResult() const { return prefix + "/send/result"; }
    std::string AnySend() const { return prefix + "/+/send"; }
    std::string AnyNotify() const { return prefix + "/+/notify/+"; }
    std::string State(const std::string& modem) const { return Level(modem) + "/state"; }
    std::string Event(const std::string& modem, const std::string& type) const {
        return Level(modem) + "/" + type;
    }
    std::string ModemSend(const std::string& modem) const { return Level(modem) + "/send"; }
    std::string Notify(const std::string& modem, const std::string& number) const;

    // What a topic that came in asks: a send (for MODEM, or for any when empty), or a notify
    // to a number.
    struct Request {
        bool notify = false;
        std::string modemLevel;  // the MODEM level, empty for PREFIX/send
        std::string digits;      // of a notify
    };
    std::optional<Request> RequestOf(const std::string& topic) const;

private:
    std::string Level(const std::string& modem) const { return prefix + "/" + ModemTopicName(modem); }
};

// A prefix is one or more topic levels without wildcards: "telvara", "home/sms".
bool ValidTopicPrefix(const std::string& prefix);
