/*
 * Adds, lists and removes the keys of the HTTP API from the command line. For a new key only the
 * hash goes to the store, and the key itself is printed once.
 */
#include <cctype>

#include "api_keys.h"
#include "cli_http.h"
#include "escaped_field.h"
#include "message_store.h"

namespace {

bool FitName(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    // A char can be negative, which std::isalnum must not be given, hence the cast.
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

}  // namespace

int RunHttpKey(const CliRequest& request, CliOutput& output, MessageStore& store) {
    // The arguments must hold at least the action; the caller has to see to that.
    const std::string& action = request.args[0];
    const bool named = request.args.size() == 2;
    if (action == "list" && !named) {
        const auto keys = store.Keys();
        if (!keys)
            return output.Error(store.Error());
        for (const KeyRecord& key : *keys)
            output.out << EscapedField(key.name) << '\t' << key.createdAt << '\n';
        output.out.flush();
        return kExitDone;
    }
    if ((action != "add" && action != "remove") || !named)
        return output.Error("http-key takes add NAME, list or remove NAME"), kExitUsage;
    const std::string& name = request.args[1];
    // Removal comes before the check of the name, which applies to new keys only.
    if (action == "remove")
        return store.RemoveKey(name) ? kExitDone : output.Error(store.Error());
    if (!FitName(name))
        return output.Error("a key's NAME is 1 to 64 letters, digits, '-', '_' or '.'"), kExitUsage;
    const std::string key = NewApiKey();
    // The hash is stored before the key is printed, so a key that was shown is one the store took.
    if (!store.AddKey(name, ApiKeyHash(key)))
        return output.Error(store.Error());
    output.out << key << std::endl;
    output.Warning("the key \"" + name + "\" is shown this once: the store keeps only its hash");
    return kExitDone;
}
