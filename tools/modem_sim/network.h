#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "stored_message.h"

// A network of simulators through a shared folder: each one that joins with its number has an
// inbox there, DIR/<digits>/inbox; a message for that number is written beside it and renamed
// into it, so that a reader never sees half a file. The inbox stays when its simulator ends
// (store and forward: a message waits there for the next one with the number); a message for
// a number that no simulator ever joined with is dropped, as a network drops one to nobody. A number is held by one
// simulator at a time, through a lock on DIR/<digits>/owner that ends with its process: a
// second one is refused, and one started after a simulator died takes the number over. One
// that is ending says so in the owner file: a simulator started meanwhile waits for it.
class FolderNetwork {
public:
    // What the network says of itself (a wait for a number): the simulator's log.
    using Note = std::function<void(const std::string&)>;

    FolderNetwork(std::string dir, std::string number, Note note = {});
    ~FolderNetwork();
    FolderNetwork(const FolderNetwork&) = delete;
    FolderNetwork& operator=(const FolderNetwork&) = delete;

    bool Join(std::string& error);
    // Takes the number for this simulator; false when a running one has it, or one that is
    // ending did not let it go in time (holder_lock.h).
    bool Claim(const std::string& box, std::string& error);
    // The simulator is ending: one started meanwhile with the number waits for it.
    void Leaving();
    // Readable when a message may have arrived (inotify).
    int Fd() const { return watch_; }
    // False when nobody has that number.
    bool Send(const std::string& to, const StoredMessage& message);
    // Messages in the inbox, oldest first; `take` says whether each was stored. The first one
    // not taken ends the call: it and those after it stay for a later one.
    template <typename Take>
    void Collect(Take take);
    // The watch's events read and forgotten: the inbox is not looked at now.
    void TakeWatchEvents() { DrainWatch(); }

    static std::string DigitsOf(const std::string& number);

private:
    std::vector<std::string> InboxFiles() const;
    void DrainWatch();

    // The inbox as last listed, and how far it has been taken: listed again only once the
    // watch says something came. A listing costs a look at every waiting file, which a modem's
    // network would not make its line wait for.
    std::vector<std::string> listed_;
    std::size_t taken_ = 0;
    bool stale_ = true;

    std::string dir_;
    std::string number_;
    Note note_;
    std::string inbox_;
    int watch_ = -1;
    int owner_ = -1;  // the locked DIR/<digits>/owner
    unsigned sent_ = 0;
};

bool ReadDeliveredMessage(const std::string& path, StoredMessage& message);

template <typename Take>
void FolderNetwork::Collect(Take take) {
    DrainWatch();
    if (stale_) {
        listed_ = InboxFiles();
        taken_ = 0;
        stale_ = false;
    }
    for (; taken_ < listed_.size(); ++taken_) {
        const std::string& path = listed_[taken_];
        StoredMessage message;
        if (ReadDeliveredMessage(path, message) && !take(message))
            return;
        std::remove(path.c_str());
    }
}
