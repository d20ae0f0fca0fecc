/*
 * Passes messages between simulators as files in a shared folder. Join has to succeed before
 * anything can be received: it takes the number, sets the watch and fills in the inbox path that
 * InboxFiles lists. Send needs only the folder, and its rename into another inbox is what wakes
 * that inbox's watch. DrainWatch turns such events into the stale_ flag, and Collect lists the
 * inbox again only when that flag is set.
 */
#include "network.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "holder_lock.h"
#include "message_file.h"

namespace fs = std::filesystem;

FolderNetwork::FolderNetwork(std::string dir, std::string number, Note note)
    : dir_(std::move(dir)), number_(std::move(number)), note_(std::move(note)) {}

FolderNetwork::~FolderNetwork() {
    if (watch_ >= 0)
        close(watch_);
    // The inbox stays: what comes for this number meanwhile waits for the next simulator that
    // has it, as a service centre keeps a message for a phone that is off.
    if (owner_ >= 0)
        close(owner_);  // lets the number go
}

bool FolderNetwork::Claim(const std::string& box, std::string& error) {
    const auto taken = holder_lock::TakeFile(box + "/owner", [&](const std::string& pid) {
        if (note_)
            note_("# the number " + number_ + " is held by a simulator that is ending (pid " +
                  pid + "): waiting for it");
    });
    if (taken.error != 0)
        error = "cannot join the network at " + box + ": " + std::strerror(taken.error);
    else if (taken.fd < 0)
        error = "the number " + number_ + " is in use by another simulator on the network " +
                dir_ + (taken.holder.empty() ? "" : " (pid " + taken.holder + ")");
    // Kept open while the object lives, since closing it gives the number up.
    owner_ = taken.fd;
    return owner_ >= 0;
}

void FolderNetwork::Leaving() {
    if (owner_ >= 0)
        holder_lock::MarkEnding(owner_);
}

std::string FolderNetwork::DigitsOf(const std::string& number) {
    std::string digits;
    // "+1 555-0100" becomes "15550100", so punctuation does not change the box, and no slash or
    // dot from a number gets into the path.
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
    // Comes before Claim, because the owner file lies in the folder this creates.
    fs::create_directories(inbox, ec);
    if (!ec && !Claim(inbox.parent_path().string(), error))
        return false;
    // Non-blocking, so that DrainWatch can read until nothing is left. Messages that came before
    // the watch are still found, as stale_ starts out true.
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
    // Outside the inbox, where the receiver neither watches nor lists.
    const fs::path aside = box / ("." + name);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // rename.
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
    // Orders by write time; equal times fall back to the path, compared as text.
    std::sort(files.begin(), files.end());
    std::vector<std::string> paths;
    for (auto& file : files) paths.push_back(std::move(file.second));
    return paths;
}

// Collect calls this before it lists, so a file that arrives during the listing leaves an event
// for the next call.
void FolderNetwork::DrainWatch() {
    char buffer[4096];
    while (read(watch_, buffer, sizeof buffer) > 0) stale_ = true;
}

// When this returns false, Collect removes the file without offering it to `take`, so an
// unreadable one does not hold up those behind it.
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
