#pragma once

#include <optional>
#include <string>

// The concatenation references of telvara send's long messages through one modem's device,
// counted from run to run in a file beside its sent journal (state_file.h) that holds the last.
class ReferenceCount {
public:
    explicit ReferenceCount(std::string path) : path_(std::move(path)) {}
    // $XDG_STATE_HOME/telvara/sent/<device, "/" as "_">.reference
    static std::string PathFor(const std::string& device);

    // The next reference (one more than the last, 0 after 255; the first at random), kept as
    // the last. When it cannot be kept, `error` says why, and the reference stands.
    int Take(std::string& error) const;
    // The next reference, not kept (a dry run).
    int Peek() const;

private:
    std::optional<int> Last() const;
    std::string path_;
};
