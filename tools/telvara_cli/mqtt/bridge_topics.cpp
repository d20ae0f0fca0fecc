/*
 * Turns modem names and numbers into topics and reads incoming topics back into requests. What
 * Notify writes, RequestOf must be able to take apart, so a change of form belongs in both.
 */
#include "bridge_topics.h"

#include <cctype>

namespace {

bool Digits(const std::string& text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace

// A run of other characters becomes one _, with none kept from such a run at either end:
// /dev/ttyUSB0 gives dev_ttyUSB0. A name with nothing left gives modem, so the level is not empty.
std::string ModemTopicName(const std::string& modem) {
    std::string name;
    for (const char c : modem) {
        const bool kept = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        if (kept)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "modem" : name;
}

std::string BridgeTopics::Notify(const std::string& modem, const std::string& number) const {
    return Level(modem) + "/notify/" + (number.starts_with("+") ? number.substr(1) : number);
}

std::optional<BridgeTopics::Request> BridgeTopics::RequestOf(const std::string& topic) const {
    if (topic == Send())
        return Request{};
    if (!topic.starts_with(prefix + "/"))
        return std::nullopt;
    // With the prefix telvara, telvara/send/result leaves the level send and the rest result,
    // which is no request: the bridge's own outcomes are not taken as sends.
    const std::string rest = topic.substr(prefix.size() + 1);
    const auto slash = rest.find('/');
    if (slash == std::string::npos || slash == 0)
        return std::nullopt;
    Request request;
    request.modemLevel = rest.substr(0, slash);
    const std::string what = rest.substr(slash + 1);
    if (what == "send")
        return request;
    if (what.starts_with("notify/") && Digits(what.substr(7))) {
        request.notify = true;
        request.digits = what.substr(7);
        return request;
    }
    return std::nullopt;
}

// Brokers keep topics that begin with $ for themselves.
bool ValidTopicPrefix(const std::string& prefix) {
    if (prefix.empty() || prefix.front() == '/' || prefix.back() == '/' ||
        prefix.starts_with("$") || prefix.find("//") != std::string::npos)
        return false;
    for (const char c : prefix)
        if (c == '+' || c == '#' || c == '\0' || std::iscntrl(static_cast<unsigned char>(c)))
            return false;
    return true;
}
