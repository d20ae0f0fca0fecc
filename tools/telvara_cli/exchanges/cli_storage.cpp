/*
 * Shows the modem's message storages and runs a command on a storage that the user names. The
 * modem keeps one storage for each role, so both paths note the choice in use before they change
 * it and finish with GiveBack. Lists of uses and names are ordered by role (read, write, receive),
 * and a position in them stands for the role. The remaining functions find the storage that takes
 * new messages and warn when it is full.
 */
#include "cli_storage.h"

#include "message_storage.h"
#include "telvara.h"

namespace {

constexpr StorageRole kRoles[] = {StorageRole::Read, StorageRole::Write, StorageRole::Receive};

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined.empty() ? "none" : joined;
}

std::vector<std::string> NamesOf(const std::vector<StorageUse>& uses) {
    std::vector<std::string> names;
    for (const auto& use : uses) names.push_back(use.name);
    return names;
}

// One storage may hold several roles: with SM, SM, ME in use, SM gives read and write, and ME
// gives receive. The limit of 3 keeps the index inside kRoleNames.
std::vector<std::string_view> RolesOf(const std::string& name,
                                      const std::vector<StorageUse>& current) {
    static constexpr std::string_view kRoleNames[] = {"read", "write", "receive"};
    std::vector<std::string_view> roles;
    for (std::size_t i = 0; i < current.size() && i < 3; ++i)
        if (current[i].name == name)
            roles.push_back(kRoleNames[i]);
    return roles;
}

// The counts of a storage that has no role now: chosen for the first role that offers it,
// with the roles before it as they are. None when the modem refused.
std::optional<StorageUse> CountsOf(Telvara& mm, const std::string& name,
                                   const StorageChoices& choices,
                                   const std::vector<StorageUse>& current) {
    for (const StorageRole role : kRoles) {
        const auto slot = static_cast<std::size_t>(role);
        // A slot equal to the size still works, as the name is appended right after the known
        // ones; a larger one would make resize fill a role in between with an empty name.
        if (!choices.Offers(role, name) || slot > current.size())
            continue;
        // With SM, SM, ME in use and ME wanted for writing, slot is 1: the names become SM, ME,
        // and the counts are taken from position 1.
        auto names = NamesOf(current);
        names.resize(slot);
        names.push_back(name);
        const auto counts = ChooseStorages(mm, names);
        if (!counts)
            return std::nullopt;
        if (counts->size() > slot)
            return (*counts)[slot];
        // A modem that took the choice with OK alone tells the counts when asked.
        const auto uses = QueryStorageUse(mm);
        if (uses && uses->size() > slot)
            return (*uses)[slot];
        return std::nullopt;
    }
    return std::nullopt;
}

// The pointer goes into `uses`, so it is good only while that vector lives unchanged.
const StorageUse* FindUse(const std::vector<StorageUse>& uses, const std::string& name) {
    for (const auto& use : uses)
        if (use.name == name)
            return &use;
    return nullptr;
}

// The modem's earlier choice again; a failure to give it back fails the command too, since the
// modem now works on another storage than its user expects.
int GiveBack(Telvara& mm, const std::vector<StorageUse>& earlier, CliOutput& output, int status) {
    if (ChooseStorages(mm, NamesOf(earlier)))
        return status;
    return output.Failed("the storages chosen before (" + Joined(NamesOf(earlier)) +
                         ") could not be chosen again");
}

}  // namespace

int ShowStorages(Telvara& mm, const CliRequest&, CliOutput& output) {
    const auto choices = QueryStorageChoices(mm);
    if (!choices)
        return output.Failed("the storage query (AT+CPMS=?) failed");
    const auto current = QueryStorageUse(mm);
    if (!current)
        return output.Failed("the query of the storages in use (AT+CPMS?) failed");
    int status = kExitDone;
    bool switched = false;
    for (const auto& name : choices->All()) {
        const StorageUse* use = FindUse(*current, name);
        // Declared outside the branch because `use` may point into it until the line is printed.
        std::optional<StorageUse> counted;
        if (!use) {
            counted = CountsOf(mm, name, *choices, *current);
            // Set even when no counts came back, since the choice may have changed before the
            // failure.
            switched = true;
            use = counted ? &*counted : nullptr;
        }
        // The roles come from the uses queried before any switching, so the output shows the
        // user's own choice and not the one made for counting.
        if (use)
            output.Storage(name, use->used, use->total, RolesOf(name, *current));
        else
            status = output.Failed("the counts of " + name + " could not be had");
    }
    // The earlier choice is restored once, after the last storage, and a failure met on the way
    // stays in the status.
    return switched ? GiveBack(mm, *current, output, status) : status;
}

int OnChosenStorage(Telvara& mm, const CliRequest& request, CliOutput& output, bool receiving,
                    const std::function<int()>& command) {
    if (request.storage.empty())
        return command();
    const auto choices = QueryStorageChoices(mm);
    if (!choices)
        return output.Failed("the storage query (AT+CPMS=?) failed");
    const auto& name = request.storage;
    // Both checks on the name come before any change, so a wrong name leaves the modem's choice as
    // it was.
    if (!choices->Offers(StorageRole::Read, name))
        return output.Error("the modem has no storage " + name + " to read from (it has " +
                            Joined(choices->Of(StorageRole::Read)) + ")");
    if (receiving && !choices->Offers(StorageRole::Receive, name))
        return output.Error("the modem does not store new messages in " + name +
                            " (it stores them in " + Joined(choices->Of(StorageRole::Receive)) +
                            ")");
    const auto current = QueryStorageUse(mm);
    if (!current || current->empty())
        return output.Failed("the query of the storages in use (AT+CPMS?) failed");
    std::vector<std::string> names{name};
    // Names are given by position, so to set the third role the second must be named too and keeps
    // its storage: ME with SM, SM, SM in use gives ME, SM, ME.
    if (receiving && current->size() >= 2)
        names = {name, (*current)[1].name, name};
    if (!ChooseStorages(mm, names))
        return output.Failed("choosing the storage " + name + " failed");
    // The command is an argument, so it runs to its end on the chosen storage before GiveBack
    // starts.
    return GiveBack(mm, *current, output, command());
}

std::optional<StorageUse> ReceivingStorage(Telvara& mm) {
    const auto uses = QueryStorageUse(mm);
    return uses ? ReceivingOf(*uses) : std::nullopt;
}

std::optional<StorageUse> ReceivingOf(const std::vector<StorageUse>& uses) {
    // Older modems tell the first role alone, which is where new messages go on them too.
    if (uses.empty())
        return std::nullopt;
    // The third role exists only from three uses on; with one or two, the first stands in for it.
    return uses.size() > 2 ? uses[2] : uses.front();
}

void WarnStorageFull(const StorageUse& full, CliOutput& output) {
    output.Warning("the storage for new messages (" + full.name + ") is full, " +
                   std::to_string(full.used) + " of " + std::to_string(full.total) +
                   ": the network holds new messages back until some are deleted "
                   "(telvara delete INDEX)");
}

void WarnWhenReceivingStorageFull(Telvara& mm, CliOutput& output) {
    // A failed query passes without a word here, and the caller's exit status is not touched.
    const auto use = ReceivingStorage(mm);
    if (use && use->Full())
        WarnStorageFull(*use, output);
}
