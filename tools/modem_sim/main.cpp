// modem-sim: a simulated GSM modem on a pseudo-terminal.
#include <sys/prctl.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "message_file.h"
#include "program_version.h"
#include "simulator.h"

namespace {

// Without a path the store stays as it is and the load counts as done.
bool LoadMessages(const std::string& path, MessageStore& store, std::string& error) {
    if (path.empty())
        return true;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const auto parsed = ParseMessageFile(text.str());
    if (!parsed.error.empty()) {
        error = path + ": " + parsed.error;
        return false;
    }
    // The comma expression puts the path before the error and yields false, so the failure is
    // still returned.
    return StoreFiledMessages(parsed.messages, store, error) ||
           (error = path + ": " + error, false);
}

// A failure shows only in `error`; the text is empty then, just as for an empty file.
std::string FileText(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        error = "cannot read " + path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool LoadPhonebook(const std::string& path, Profile& profile, std::string& error) {
    if (path.empty())
        return true;
    const std::string text = FileText(path, error);
    // `error` must come in empty, or a readable file counts as failed. A read error already names
    // the path, so only a parse error gets it as a prefix.
    return error.empty() && (ParsePhonebookFile(text, profile.phonebook, error) ||
                             (error = path + ": " + error, false));
}

}  // namespace

int main(int argc, char** argv) {
    if (PrintedVersion(argc, argv, "modem-sim"))
        return 0;
    const auto parsed = ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        // No options and no error means that only the usage was asked for: it goes to stdout with
        // exit code 0. A wrong option sends it to stderr with 2.
        std::fputs(SimUsage(), parsed.error.empty() ? stdout : stderr);
        if (!parsed.error.empty())
            std::fprintf(stderr, "\nmodem-sim: %s\n", parsed.error.c_str());
        return parsed.error.empty() ? 0 : 2;
    }
    const SimOptions& options = *parsed.options;
    // A test that crashes leaves no simulator behind.
    const pid_t parent = getppid();
    // The parent may end before prctl takes effect, and then no signal would come; a changed
    // getppid shows that case.
    if (options.exitWithParent && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent))
        return 1;
    auto profile = LoadProfile(options.profile);
    MessageStore store(profile.profile ? profile.profile->storages : std::vector<StorageSize>{});
    std::string error = profile.error;
    // The order matters: the profile is dereferenced only once it is known to be there.
    if (!profile.profile || !LoadMessages(options.messagesFile, store, error) ||
        !LoadPhonebook(options.phonebookFile, *profile.profile, error)) {
        std::fprintf(stderr, "modem-sim: %s\n", error.c_str());
        return 2;
    }
    Simulator simulator(options, *profile.profile, std::move(store));
    return simulator.Run();
}
