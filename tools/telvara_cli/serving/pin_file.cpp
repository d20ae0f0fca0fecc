/*
 * Reads the SIM's PIN from a file and gives it to the modem. The SIM's state and its count of
 * tries left are asked first, so the file is opened just when a PIN is wanted and the count does
 * not stop it. The read buffer and the string that held the PIN are overwritten after use.
 */
#include "pin_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli_pin.h"
#include "secret_input.h"
#include "telvara.h"

namespace {

// TS 31.101 9.5: three wrong PINs in a row block the SIM.
constexpr int kPinTries = 3;

bool IsCredential(const std::string& path) {
    const char* folder = std::getenv("CREDENTIALS_DIRECTORY");
    return folder && *folder && path.starts_with(std::string(folder) + "/");
}

}  // namespace

std::optional<std::string> ReadPinFile(const std::string& path, std::string& error) {
    // Read as it is: its mode is looked at, never changed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read the PIN file " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    const bool stated = ::fstat(fd, &status) == 0;
    // These checks look at the open descriptor, not the path, so they hold for the very file that
    // is read even if the path is replaced meanwhile. The mask 0077 covers group and others: 0600
    // and 0400 leave 0, while 0640 leaves 0040 and is refused.
    const bool private_ = stated && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                          (status.st_mode & 0077) == 0;
    if (!private_ && !IsCredential(path)) {
        ::close(fd);
        error = "the PIN file " + path + " may be read by others: it must be 0600 and yours, or "
                "a systemd credential (LoadCredential=)";
        return std::nullopt;
    }
    char bytes[32] = {};
    const ssize_t n = ::read(fd, bytes, sizeof bytes - 1);
    ::close(fd);
    // A failed read gives -1, which becomes an empty text here and ends in the error below.
    std::string pin(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
    explicit_bzero(bytes, sizeof bytes);
    // A line end after the digits is no part of the PIN: "1234\n" becomes "1234". Blanks before
    // the digits stay.
    while (!pin.empty() && (pin.back() == '\n' || pin.back() == '\r' || pin.back() == ' '))
        pin.pop_back();
    if (!IsPin(pin)) {
        Wipe(pin);
        error = "the PIN file " + path + " holds no PIN of 4 to 8 digits";
        return std::nullopt;
    }
    return pin;
}

bool EnterPinWhenAsked(Telvara& mm, const CliRequest& request, CliOutput& output) {
    const auto state = QueryPinState(mm);
    if (!state || *state == "READY")
        return true;  // a modem that does not say lets the commands tell
    if (*state != "SIM PIN")
        return output.Error("the SIM waits for " + *state + ", not for its PIN: serve ends"),
               false;
    if (request.pinFile.empty())
        return output.Error("the SIM needs its PIN: serve --pin-file FILE gives it"), false;
    // With 3 tries left it goes on; with 2 it ends here, before the file is read.
    if (const auto left = QueryPinRetries(mm); left && *left < kPinTries)
        return output.Error("the SIM asks for its PIN with " + std::to_string(*left) +
                            " of " + std::to_string(kPinTries) +
                            " tries left: a wrong PIN was given before, so serve gives none "
                            "(telvara pin --enter, once the PIN file is right)"),
               false;
    std::string error;
    auto pin = ReadPinFile(request.pinFile, error);
    if (!pin)
        return output.Error(error), false;
    const bool taken = mm.EnterPin(*pin);
    // Wiped before the result is looked at, so that a refusal leaves no PIN in this string either.
    Wipe(*pin);
    if (taken) {
        output.Info("the SIM took the PIN of " + request.pinFile);
        return true;
    }
    return output.Error("the SIM refused the PIN of " + request.pinFile + "; " +
                        CostOfWrongPin(mm) + "; it is not given again"),
           false;
}
