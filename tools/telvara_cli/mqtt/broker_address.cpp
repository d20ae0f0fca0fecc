/*
 * Takes a broker URL apart in order: scheme, one closing slash, host, port. Each step that fails
 * sets error and returns nothing; error is left alone on success.
 */
#include "broker_address.h"

#include <cctype>
#include <charconv>

namespace {

constexpr int kPlainPort = 1883;
constexpr int kTlsPort = 8883;

bool HostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ||
           c == ':';
}

// The whole text must be the number: from_chars stops at the x of 1883x, and takes no leading
// space or +.
std::optional<int> PortOf(const std::string& text) {
    int port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

}  // namespace

std::optional<BrokerAddress> ParseBrokerUrl(const std::string& url, std::string& error) {
    BrokerAddress address;
    std::string rest;
    if (url.starts_with("mqtt://")) {
        rest = url.substr(7);
    } else if (url.starts_with("mqtts://")) {
        rest = url.substr(8);
        address.tls = true;
    } else {
        error = "the broker is mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not " + url;
        return std::nullopt;
    }
    if (rest.ends_with("/"))
        rest.pop_back();
    // Comes before the errors below, which quote the URL and would repeat the password.
    if (rest.find('@') != std::string::npos) {
        error = "a user name or password does not go in the broker's URL, where others see it: "
                "give them in --password-file";
        return std::nullopt;
    }
    // [v6 address]:port, or host:port
    std::string portText;
    if (rest.starts_with("[")) {
        const auto close = rest.find(']');
        if (close != std::string::npos) {
            // For [::1]:1884 the bracket closes at 4, so the host is ::1 and the port text 1884.
            // Anything but a colon after the bracket clears the host, which is refused below.
            address.host = rest.substr(1, close - 1);
            if (rest.size() > close + 1 && rest[close + 1] == ':')
                portText = rest.substr(close + 2);
            else if (rest.size() > close + 1)
                address.host.clear();
        }
    } else {
        const auto colon = rest.find(':');
        address.host = rest.substr(0, colon);
        if (colon != std::string::npos)
            portText = rest.substr(colon + 1);
        if (address.host.find(':') != std::string::npos)
            address.host.clear();
    }
    // A path is refused here too, as / is no host character. The colon is one only for the sake of
    // v6 addresses.
    bool hostOk = !address.host.empty();
    for (const char c : address.host) hostOk = hostOk && HostCharacter(c);
    if (!hostOk) {
        error = "no broker host in " + url;
        return std::nullopt;
    }
    // No port, or a colon with nothing after it, takes the scheme's default.
    const auto port = portText.empty() ? std::optional<int>(address.tls ? kTlsPort : kPlainPort)
                                       : PortOf(portText);
    if (!port) {
        error = "bad port in the broker's URL " + url;
        return std::nullopt;
    }
    address.port = *port;
    return address;
}
