#include "serve_config.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Keys of the options given before the command, and of serve's own.
const std::vector<std::string> kGlobalKeys{"port", "store", "timeout"};
const std::vector<std::string> kServeKeys{"parts-wait", "retries",   "retry-pause", "exec-timeout",
                                          "keep-alive", "log-level", "pin-file",    "allow",
                                          "deny"};

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool Known(const std::string& key) {
    return std::count(kGlobalKeys.begin(), kGlobalKeys.end(), key) ||
           std::count(kServeKeys.begin(), kServeKeys.end(), key) || key == "exec" ||
           key == "exec-reports";
}

std::optional<std::map<std::string, std::string>> ReadSettings(const std::string& path,
                                                               std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read the configuration file " + path;
        return std::nullopt;
    }
    std::map<std::string, std::string> settings;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const std::string text = Trimmed(line.substr(0, line.find('#')));
        if (text.empty())
            continue;
        const auto equals = text.find('=');
        if (equals == std::string::npos) {
            error = where + "not a key = value line";
            return std::nullopt;
        }
        const std::string key = Trimmed(text.substr(0, equals));
        const std::string value = Trimmed(text.substr(equals + 1));
        if (!Known(key)) {
            error = where + "unknown key \"" + key + "\"";
            return std::nullopt;
        }
        if (value.empty()) {
            error = where + key + " has no value";
            return std::nullopt;
        }
        settings[key] = value;
    }
    return settings;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

std::optional<std::vector<std::string>> WithServeConfig(const std::vector<std::string>& args,
                                                        std::string& error) {
    // The command: the first word that is neither a global option nor its value.
    auto serve = args.begin();
    while (serve != args.end() && serve->starts_with("-"))
        serve += serve + 1 != args.end() && *serve != "--help" && *serve != "--version" ? 2 : 1;
    if (serve == args.end() || *serve != "serve")
        return args;
    const auto exec = std::find(serve, args.end(), "--exec");
    const auto config = std::find(serve, exec, "--config");
    if (config == exec || config + 1 == exec)
        return args;
    const auto settings = ReadSettings(*(config + 1), error);
    if (!settings)
        return std::nullopt;
    std::vector<std::string> global, own;
    for (const auto& [key, value] : *settings) {
        if (std::count(kGlobalKeys.begin(), kGlobalKeys.end(), key))
            global.insert(global.end(), {"--" + key, value});
        else if (std::count(kServeKeys.begin(), kServeKeys.end(), key))
            own.insert(own.end(), {"--" + key, value});
        else if (key == "exec-reports" && value != "yes" && value != "no") {
            error = *(config + 1) + ": exec-reports is yes or no, not " + value;
            return std::nullopt;
        } else if (key == "exec-reports" && value == "yes")
            own.push_back("--exec-reports");
    }
    // Later options win: the file's go first.
    std::vector<std::string> joined = global;
    joined.insert(joined.end(), args.begin(), serve + 1);
    joined.insert(joined.end(), own.begin(), own.end());
    joined.insert(joined.end(), serve + 1, args.end());
    if (settings->count("exec") && exec == args.end()) {
        joined.insert(joined.end(), {"--exec", "--"});
        for (const auto& word : Words(settings->at("exec"))) joined.push_back(word);
    }
    return joined;
}
