/*
 * Maps COM numbers to device paths and back. ComPortDevice goes forward, with a TELVARA_COMn
 * variable taking precedence over the platform's default. ComPortReaching goes backward: it
 * collects those variables, compares canonical paths, then tries the default. The environment is
 * read afresh on each call.
 */
#include "com_port_name.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <set>

extern char** environ;

std::string ComPortDevice(int portNumber) {
    const std::string name = "TELVARA_COM" + std::to_string(portNumber);
    // An empty variable counts as unset, the same rule as in PortsSetInEnvironment.
    if (const char* device = std::getenv(name.c_str()); device && *device)
        return device;
#ifdef _WIN32
    return "COM" + std::to_string(portNumber);
#else
    return "/dev/ttyS" + std::to_string(portNumber - 1);
#endif
}

namespace {

constexpr std::string_view kVariablePrefix = "TELVARA_COM";

std::string Canonical(const std::string& path) {
    std::error_code ignored;
    // Resolves links even when the end of the path does not exist. An error gives an empty path,
    // and the text is then compared as it stands.
    const auto canonical = std::filesystem::weakly_canonical(path, ignored);
    return canonical.empty() ? path : canonical.string();
}

// The number that follows `prefix` and ends the text, when it is at least `least`.
std::optional<int> NumberAfter(std::string_view text, std::string_view prefix, int least = 1) {
    if (!text.starts_with(prefix))
        return std::nullopt;
    text.remove_prefix(prefix.size());
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The digits must reach the end: "12x" stops at the x. A number too large for int sets ec.
    if (ec != std::errc() || end != text.data() + text.size() || n < least)
        return std::nullopt;
    return n;
}

// The n of every TELVARA_COMn that is set, not empty.
std::set<int> PortsSetInEnvironment() {
    std::set<int> ports;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry(*variable);
        const std::size_t equals = entry.find('=');
        const auto n = NumberAfter(entry.substr(0, equals), kVariablePrefix);
        if (n && equals != std::string_view::npos && equals + 1 < entry.size())
            ports.insert(*n);
    }
    return ports;
}

// The COMn whose default device this is (/dev/ttyS<n-1>, or COMn itself on Windows).
std::optional<int> DefaultPortOf(const std::string& device) {
#ifdef _WIN32
    return NumberAfter(device, "COM");
#else
    const auto n = NumberAfter(device, "/dev/ttyS", 0);
    // /dev/ttyS0 is COM1, hence the least number 0 above and the 1 added here.
    return n ? std::optional<int>(*n + 1) : std::nullopt;
#endif
}

}  // namespace

std::optional<int> ComPortReaching(const std::string& device) {
    const std::string wanted = Canonical(device);
    const std::set<int> set = PortsSetInEnvironment();
    // The set is in ascending order, so the first match is the lowest port.
    for (int port : set)
        if (Canonical(ComPortDevice(port)) == wanted)
            return port;
    const auto fallback = DefaultPortOf(device);
    // A set variable takes COMn away from its default: with TELVARA_COM3 naming another device,
    // /dev/ttyS2 is not COM3.
    if (fallback && !set.contains(*fallback))
        return fallback;
    return std::nullopt;
}

std::optional<int> ComPortNamed(std::string_view name) {
    constexpr std::string_view kCom = "COM";
    if (name.size() <= kCom.size())
        return std::nullopt;
    for (std::size_t i = 0; i < kCom.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != kCom[i])
            return std::nullopt;
    const auto n = NumberAfter(name.substr(kCom.size()), "");
    // 32767 is the largest value of std::int16_t, the type of ChosenPort::number.
    if (n && *n <= 32767)
        return n;
    return std::nullopt;
}
