#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EarlierTelvara;

// The message storages of TS 27.005 3.2.2 (AT+CPMS): "SM" the SIM, "ME" the phone's own, "MT"
// both as one, "SR" status reports. A modem keeps three choices: <mem1> where messages are
// read, listed and deleted, <mem2> where they are written and sent from, <mem3> where new
// ones are stored.
enum class StorageRole { Read = 0, Write = 1, Receive = 2 };

// The names a user may choose.
bool IsStorageName(std::string_view name);

// What AT+CPMS=? offers for each role.
struct StorageChoices {
    std::vector<std::string> roles[3];

    const std::vector<std::string>& Of(StorageRole role) const {
        return roles[static_cast<int>(role)];
    }
    bool Offers(StorageRole role, std::string_view name) const;
    // Every storage the modem has, each once, in the order they first appear.
    std::vector<std::string> All() const;
};

struct StorageUse {
    std::string name;
    int used = 0;
    int total = 0;

    bool Full() const { return total > 0 && used >= total; }
};

// `+CPMS: ("SM","ME"),("SM","ME"),("SM")`, and the form some modems give with the three
// lists inside one more pair of parentheses.
std::optional<StorageChoices> CutStorageChoices(std::string_view line);
// `+CPMS: "SM",3,30,"SM",3,30,"SM",3,30`: the choice and counts of each role the modem tells
// (older modems tell only the first one or two).
std::optional<std::vector<StorageUse>> CutStorageUse(std::string_view line);
// `+CPMS: 3,30,3,30,3,30` after a choice: used and total of each role chosen.
std::optional<std::vector<StorageUse>> CutChosenCounts(std::string_view line);

// `AT+CPMS="SM","ME"`: the storages of the first roles, in order.
std::string ChooseStoragesCommand(const std::vector<std::string>& names);

// The dialogue on the driver. Each is none when the modem refused or did not answer.
std::optional<StorageChoices> QueryStorageChoices(EarlierTelvara& mm);
std::optional<std::vector<StorageUse>> QueryStorageUse(EarlierTelvara& mm);
// Chooses the storages of the first roles; the counts of each (none from a modem that takes
// the choice with OK alone).
std::optional<std::vector<StorageUse>> ChooseStorages(EarlierTelvara& mm,
                                                      const std::vector<std::string>& names);
