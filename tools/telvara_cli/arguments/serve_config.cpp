/*
 * Turns configuration files into command-line options and merges them with the arguments given to
 * serve. WithServeConfig finds the command, ReadConfigFiles gathers the named files into one map
 * through ReadSettings, and the entries are then spliced in around the given arguments. Their
 * place decides which setting wins. Arguments of another command, or of a serve that names no
 * file, come back unchanged. A failure returns no list and leaves the reason in error.
 */
#include "serve_config.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Keys of the options given before the command, and of serve's own.
const std::vector<std::string> kGlobalKeys{"port", "store", "timeout"};
// Each key becomes the option of the same name after serve; ReadSettings refuses a key that Known
// does not find.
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

// A key's value and the file that gave it.
using Settings = std::map<std::string, std::pair<std::string, std::string>>;

// Reads `path` into `settings`, over what an earlier file set.
bool ReadSettings(const std::string& path, Settings& settings, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read the configuration file " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // A # cuts the line wherever it stands, so a value cannot hold one.
        const std::string text = Trimmed(line.substr(0, line.find('#')));
        if (text.empty())
            continue;
        const auto equals = text.find('=');
        if (equals == std::string::npos) {
            error = where + "not a key = value line";
            return false;
        }
        const std::string key = Trimmed(text.substr(0, equals));
        const std::string value = Trimmed(text.substr(equals + 1));
        if (!Known(key)) {
            error = where + "unknown key \"" + key + "\"";
            return false;
        }
        if (value.empty()) {
            error = where + key + " has no value";
            return false;
        }
        // A repeated key replaces the earlier value, so only the last one survives.
        settings[key] = {value, path};
    }
    return true;
}

// The files of --config (each must read) and --config-if-present (passed over when there is
// none at its path), in their order: a later one wins key by key. False when one does not
// read; `found` tells whether any was named.
bool ReadConfigFiles(std::vector<std::string>::const_iterator from,
                     std::vector<std::string>::const_iterator to, Settings& settings,
                     bool& found, std::string& error) {
    found = false;
    // Stopping one word short of the end keeps *++at in range; a --config with no path after it is
    // passed over here.
    for (auto at = from; at != to && at + 1 != to; ++at) {
        const bool required = *at == "--config";
        if (!required && *at != "--config-if-present")
            continue;
        found = true;
        const std::string& path = *++at;
        std::error_code ec;
        // A path that cannot be examined sets ec and goes on to ReadSettings, so only a file found
        // to be absent is skipped.
        if (!required && !std::filesystem::exists(path, ec) && !ec)
            continue;
        if (!ReadSettings(path, settings, error))
            return false;
    }
    return true;
}

// Splits at whitespace only: quotes stay plain characters, so a program path with a space becomes
// two words.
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
    // Steps over an option and its value, but over one word for --help, --version or the last
    // word, so the iterator cannot pass the end.
    while (serve != args.end() && serve->starts_with("-"))
        serve += serve + 1 != args.end() && *serve != "--help" && *serve != "--version" ? 2 : 1;
    if (serve == args.end() || *serve != "serve")
        return args;
    // Words after --exec belong to the program, so a --config among them is not taken as serve's.
    const auto exec = std::find(serve, args.end(), "--exec");
    Settings settings;
    bool found = false;
    if (!ReadConfigFiles(serve, exec, settings, found, error))
        return std::nullopt;
    if (!found)
        return args;
    std::vector<std::string> global, own;
    for (const auto& [key, setting] : settings) {
        const auto& [value, file] = setting;
        if (std::count(kGlobalKeys.begin(), kGlobalKeys.end(), key))
            global.insert(global.end(), {"--" + key, value});
        else if (std::count(kServeKeys.begin(), kServeKeys.end(), key))
            own.insert(own.end(), {"--" + key, value});
        else if (key == "exec-reports" && value != "yes" && value != "no") {
            error = file + ": exec-reports is yes or no, not " + value;
            return std::nullopt;
        } else if (key == "exec-reports" && value == "yes")
            own.push_back("--exec-reports");
    }
    // Later options win: the file's go first.
    std::vector<std::string> joined = global;
    // With port = 3 and retries = 2 in file f, "--port 5 serve --config f --retries 1" becomes
    // "--port 3 --port 5 serve --retries 2 --config f --retries 1".
    joined.insert(joined.end(), args.begin(), serve + 1);
    joined.insert(joined.end(), own.begin(), own.end());
    joined.insert(joined.end(), serve + 1, args.end());
    // The file's program goes last, since the words after --exec -- are its own, and an --exec on
    // the command line replaces it whole.
    if (settings.count("exec") && exec == args.end()) {
        joined.insert(joined.end(), {"--exec", "--"});
        for (const auto& word : Words(settings.at("exec").first)) joined.push_back(word);
    }
    return joined;
}
