#pragma once

#include <optional>
#include <string>

// The user name and password the bridge gives its broker. They come from a file, never from
// the command line: the first line is the user name, the second (when there is one) the
// password. The file is --password-file FILE, or else the systemd credential "mqtt"
// (LoadCredential=mqtt:... puts it in $CREDENTIALS_DIRECTORY). A file that its group or others
// may read or write is refused, as ssh refuses such a key.
struct BrokerLogin {
    std::string user;
    std::string password;
};

// No login (nothing given, no credential) is an empty user; none with the reason when the
// file is refused or cannot be read.
std::optional<BrokerLogin> ReadBrokerLogin(const std::string& passwordFile, std::string& error);
