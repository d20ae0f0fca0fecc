#include "network.h"

#include <sys/inotify.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "message_file.h"

namespace fs = std::filesystem;

FolderNetwork::FolderNetwork(std::string dir, std::string number)
    : dir_(std::move(dir)), number_(std::move(number)) {}

FolderNetwork::~FolderNetwork() {
    if (watch_ >= 0)
        close(watch_);
    // Leaving the network: later messages to this number are dropped.
    std::error_code ignored;
    if (!inbox_.empty())
        fs::remove_all(fs::path(inbox_).parent_path(), ignored);
}

std::string FolderNetwork::DigitsOf(const std::string& number) {
    std::string digits;
    std::copy_if(number.begin(), number.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

bool FolderNetwork::Join(std::string& error) {
    const std::string digits = DigitsOf(number_);
    if (digits.empty()) {
        error = "a simulator on a network needs --number";
        return false;
    }
    std::error_code ec;
    const fs::path inbox = fs::path(dir_) / digits / "inbox";
    fs::create_directories(inbox, ec);
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (ec || watch_ < 0 ||
        inotify_add_watch(watch_, inbox.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        error = "cannot join the network at " + inbox.string() + ": " +
                (ec ? ec.message() : std::strerror(errno));
        return false;
    }
    inbox_ = inbox.string();
    return true;
}

bool FolderNetwork::Send(const std::string& to, const StoredMessage& message) {
    const fs::path box = fs::path(dir_) / DigitsOf(to);
    std::error_code ec;
    if (DigitsOf(to).empty() || !fs::is_directory(box / "inbox", ec))
        return false;
    const std::string name = std::to_string(getpid()) + "-" + std::to_string(++sent_) + ".msg";
    const fs::path aside = box / ("." + name);
    std::ofstream(aside, std::ios::binary) << FormatMessageBlock(message);
    fs::rename(aside, box / "inbox" / name, ec);
    if (ec)
        fs::remove(aside, ec);
    return true;
}

std::vector<std::string> FolderNetwork::InboxFiles() const {
    std::vector<std::pair<fs::file_time_type, std::string>> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(inbox_, ec))
        files.emplace_back(entry.last_write_time(ec), entry.path().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> paths;
    for (auto& file : files) paths.push_back(std::move(file.second));
    return paths;
}

void FolderNetwork::DrainWatch() {
    char buffer[4096];
    while (read(watch_, buffer, sizeof buffer) > 0) {
    }
}

bool ReadDeliveredMessage(const std::string& path, StoredMessage& message) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const auto parsed = ParseMessageFile(text.str());
    if (parsed.messages.size() != 1)
        return false;
    message = parsed.messages.front().message;
    return true;
}
