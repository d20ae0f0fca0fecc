/*
 * Asks the modem which message storages it offers and uses, and chooses others, through AT+CPMS.
 * Each dialogue sends one command through the driver and hands the line it gets to a cutter, which
 * checks the number and kind of fields before it builds a result. The cutters need no modem, so
 * they work on any line of text. A line that does not have the expected shape gives none, just as
 * a refused command does.
 */
#include "message_storage.h"

#include <algorithm>
#include <array>

#include "answer_fields.h"
#include "final_result.h"
#include "telvara.h"

namespace {

constexpr std::string_view kPrefix = "+CPMS:";
constexpr std::array<std::string_view, 4> kNames{"SM", "ME", "MT", "SR"};

// Takes a group as a list of names and any other field as a list of one, so `"SM"` reads like
// `("SM")`. Empty fields are skipped, which makes `()` an empty list rather than an error; a group
// within the list is an error.
std::optional<std::vector<std::string>> NamesOf(const AnswerField& list) {
    const auto fields = list.group ? FieldsOf(list.text) : std::optional{std::vector{list}};
    if (!fields)
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto& field : *fields) {
        if (field.group)
            return std::nullopt;
        if (!field.text.empty())
            names.push_back(field.text);
    }
    return names;
}

std::optional<std::string> QueryLine(EarlierTelvara& mm, const std::string& command) {
    std::string line;
    if (!mm.SendATCommand(command, line, 1))
        return std::nullopt;
    return line;
}

}  // namespace

// Exact and case-sensitive: "sm" is no storage name.
bool IsStorageName(std::string_view name) {
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

bool StorageChoices::Offers(StorageRole role, std::string_view name) const {
    const auto& names = Of(role);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// For the roles ("SM","ME"), ("SM") and ("SM","MT") this gives SM, ME, MT.
std::vector<std::string> StorageChoices::All() const {
    std::vector<std::string> all;
    for (const auto& names : roles)
        for (const auto& name : names)
            if (std::find(all.begin(), all.end(), name) == all.end())
                all.push_back(name);
    return all;
}

std::optional<StorageChoices> CutStorageChoices(std::string_view line) {
    auto fields = AnswerFields(line, kPrefix);
    // `(("SM","ME"),("SM"),("SM"))` arrives as one group. It is opened only if everything inside
    // is a group too; a lone `("SM","ME")` holds plain names and stays the list of the first role.
    if (fields && fields->size() == 1 && fields->front().group) {
        auto inner = FieldsOf(fields->front().text);
        if (inner && std::all_of(inner->begin(), inner->end(), [](auto& f) { return f.group; }))
            fields = std::move(inner);
    }
    if (!fields || fields->empty() || fields->size() > 3)
        return std::nullopt;
    StorageChoices choices;
    for (std::size_t i = 0; i < fields->size(); ++i) {
        auto names = NamesOf((*fields)[i]);
        if (!names)
            return std::nullopt;
        choices.roles[i] = std::move(*names);
    }
    // Roles the modem leaves out stay empty, but without a storage to read from the answer is of
    // no use.
    if (choices.Of(StorageRole::Read).empty())
        return std::nullopt;
    return choices;
}

std::optional<std::vector<StorageUse>> CutStorageUse(std::string_view line) {
    const auto fields = AnswerFields(line, kPrefix);
    // Three fields a role and at most three roles: 3, 6 or 9 fields.
    if (!fields || fields->empty() || fields->size() % 3 != 0 || fields->size() > 9)
        return std::nullopt;
    std::vector<StorageUse> uses;
    for (std::size_t i = 0; i < fields->size(); i += 3) {
        const auto used = NumberField((*fields)[i + 1]);
        const auto total = NumberField((*fields)[i + 2]);
        if (!(*fields)[i].quoted || (*fields)[i].text.empty() || !used || !total)
            return std::nullopt;
        uses.push_back({(*fields)[i].text, *used, *total});
    }
    return uses;
}

std::optional<std::vector<StorageUse>> CutChosenCounts(std::string_view line) {
    const auto fields = AnswerFields(line, kPrefix);
    // Without names there are two fields a role: 2, 4 or 6 fields. The names stay empty here, and
    // ChooseStorages fills them in.
    if (!fields || fields->empty() || fields->size() % 2 != 0 || fields->size() > 6)
        return std::nullopt;
    std::vector<StorageUse> counts;
    for (std::size_t i = 0; i < fields->size(); i += 2) {
        const auto used = NumberField((*fields)[i]);
        const auto total = NumberField((*fields)[i + 1]);
        if (!used || !total)
            return std::nullopt;
        counts.push_back({{}, *used, *total});
    }
    return counts;
}

// Puts the names in as they are, so the caller must have checked them, as ChooseStorages does.
std::string ChooseStoragesCommand(const std::vector<std::string>& names) {
    std::string command = "AT+CPMS=";
    for (std::size_t i = 0; i < names.size(); ++i) command += (i ? ",\"" : "\"") + names[i] + "\"";
    return command;
}

std::optional<StorageChoices> QueryStorageChoices(EarlierTelvara& mm) {
    const auto line = QueryLine(mm, "AT+CPMS=?");
    return line ? CutStorageChoices(*line) : std::nullopt;
}

std::optional<std::vector<StorageUse>> QueryStorageUse(EarlierTelvara& mm) {
    const auto line = QueryLine(mm, "AT+CPMS?");
    return line ? CutStorageUse(*line) : std::nullopt;
}

std::optional<std::vector<StorageUse>> ChooseStorages(EarlierTelvara& mm,
                                                      const std::vector<std::string>& names) {
    // Only plain names reach the command line.
    if (names.empty() || names.size() > 3 ||
        !std::all_of(names.begin(), names.end(), [](const std::string& name) {
            // A quote would close the name early, CR or LF would end the command, and a semicolon
            // separates commands on one line. Names outside kNames pass, so a storage that only
            // some modems know can be chosen.
            return !name.empty() && name.find_first_of("\"\r\n;") == std::string::npos;
        }))
        return std::nullopt;
    std::string line;
    if (!mm.SendATCommand(ChooseStoragesCommand(names), line, 1)) {
        // Some modems take the choice with OK alone, without the counts.
        if (IsOkResult(mm.LastExchangeEnd().finalResult))
            return std::vector<StorageUse>{};
        return std::nullopt;
    }
    auto counts = CutChosenCounts(line);
    if (!counts)
        return std::nullopt;
    // A modem may tell more roles than were chosen: after {"SM"}, `3,30,3,30,3,30` keeps only its
    // first pair. Without the cut the loop below would read past the end of `names`.
    counts->resize(std::min(counts->size(), names.size()));
    for (std::size_t i = 0; i < counts->size(); ++i) (*counts)[i].name = names[i];
    return counts;
}
