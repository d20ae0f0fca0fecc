/*
 * Reads the broker's user name and password from the first two lines of a private file: the one
 * named by the caller, else the one in the service's credentials directory. An empty login means
 * that none was set up; no value means that a file was there to be read and failed, with error
 * saying why.
 */
#include "broker_login.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A credential file holds two short lines; more is not a login.
constexpr std::size_t kLongestFile = 4096;
constexpr const char* kCredentialName = "mqtt";

// Moves from past the line it returns; at the end of the text it gives an empty line, so a file
// without a second line has an empty password.
std::string Line(const std::string& text, std::size_t& from) {
    const auto end = text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    from = end == std::string::npos ? text.size() : end + 1;
    if (line.ends_with("\r"))
        line.pop_back();
    return line;
}

std::optional<std::string> ReadPrivate(const std::string& path, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read the password file " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    std::string text;
    // Asked of the open descriptor, so the file checked is the one read, even if the path is
    // changed meanwhile.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok)
        error = "the password file " + path + " is not a file";
    else if ((info.st_mode & 077) != 0) {
        ok = false;
        error = "the password file " + path +
                " may be read or changed by others: make it private (chmod 600)";
    }
    // One byte over the limit, so that a file of 4097 bytes is seen as too long and refused, not
    // cut.
    char buffer[kLongestFile + 1];
    ssize_t got = 0;
    while (ok && (got = read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kLongestFile)
        text.append(buffer, static_cast<std::size_t>(got));
    if (ok && (got < 0 || text.size() > kLongestFile)) {
        ok = false;
        error = "cannot read the password file " + path;
    }
    close(fd);
    return ok ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

std::optional<BrokerLogin> ReadBrokerLogin(const std::string& passwordFile, std::string& error) {
    std::string path = passwordFile;
    if (path.empty()) {
        const char* credentials = std::getenv("CREDENTIALS_DIRECTORY");
        if (!credentials || !*credentials)
            return BrokerLogin{};
        path = std::string(credentials) + "/" + kCredentialName;
        // A missing credential is no error, unlike a missing file that the caller named.
        if (access(path.c_str(), F_OK) != 0)
            return BrokerLogin{};
    }
    const auto text = ReadPrivate(path, error);
    if (!text)
        return std::nullopt;
    std::size_t from = 0;
    BrokerLogin login;
    login.user = Line(*text, from);
    login.password = Line(*text, from);
    if (login.user.empty()) {
        error = "the password file " + path + " holds no user name on its first line";
        return std::nullopt;
    }
    return login;
}
