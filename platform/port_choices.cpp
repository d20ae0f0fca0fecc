/*
 * Lists the serial devices that the COM items do not already reach, each under its by-id link when
 * it has one. Device paths and links are both resolved to canonical paths, which is what lets a
 * link be matched to the path the system reports.
 */
#include "port_choices.h"

#include <algorithm>
#include <map>

#include "com_port_name.h"

namespace {

// When the path cannot be resolved, weakly_canonical returns an empty path and the text is used as
// given.
std::string Canonical(const std::filesystem::path& path) {
    std::error_code ignored;
    const auto canonical = std::filesystem::weakly_canonical(path, ignored);
    return canonical.empty() ? path.string() : canonical.string();
}

// Device path -> its by-id link. A device with several links keeps the first by name, so
// the list is the same on every run.
std::map<std::string, std::string> ByIdNames(const std::filesystem::path& folder) {
    // With an error code given, a folder that is missing yields no entries instead of throwing,
    // and devices keep their own paths.
    std::error_code error;
    std::vector<std::filesystem::path> links;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        links.push_back(entry.path());
    std::sort(links.begin(), links.end());
    std::map<std::string, std::string> names;
    // emplace leaves an existing key alone, so the sort above decides which link wins.
    for (const auto& link : links) names.emplace(Canonical(link), link.string());
    return names;
}

// A device reached only by a number above the limit stays a choice: with a limit of 16, one behind
// COM20 is still listed.
bool ListedAsCom(const std::string& device, int highestComPort) {
    const auto port = ComPortReaching(device);
    return port && *port <= highestComPort;
}

}  // namespace

std::vector<PortChoice> PortChoices(const PortChoiceSources& sources) {
    const auto byId = ByIdNames(sources.byIdFolder);
    std::vector<PortChoice> choices;
    for (const auto& port : sources.devices()) {
        if (port.device.empty() || ListedAsCom(port.device, sources.highestComPort))
            continue;
        const auto link = byId.find(Canonical(port.device));
        choices.push_back({link != byId.end() ? link->second : port.device, port.device,
                           port.description});
    }
    std::sort(choices.begin(), choices.end(),
              [](const PortChoice& a, const PortChoice& b) { return a.name < b.name; });
    return choices;
}
