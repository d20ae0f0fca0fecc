#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

class LogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that gets a copy of everything appended to the terminal's log. Opened for appending,
// private to the user (0600) and never through a symlink at its own name.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Throws LogFileError saying why the file was refused; a file open before stays open.
    void Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    // Throws LogFileError when the write fails; the file is closed then.
    void Write(std::string_view text);

private:
    int fd_ = -1;
    std::string path_;
};
