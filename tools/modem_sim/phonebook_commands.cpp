// The phonebook commands of TS 27.007 8.11 to 8.14: AT+CPBS, AT+CPBR, AT+CPBW, AT+CPBF.
#include <algorithm>
#include <cctype>

#include "command_handlers.h"
#include "message_answers.h"

namespace {

using Form = AtCommand::Form;

// TS 27.007 9.2.1.
constexpr int kCmeMemoryFull = 20;
constexpr int kCmeInvalidIndex = 21;
constexpr int kCmeTextTooLong = 24;
constexpr int kCmeDialStringTooLong = 26;
constexpr int kCmeInvalidDialCharacters = 27;

// Worked out from the leading plus each time a line is written, as an entry does not store a type:
// 145 is the international form, 129 the unknown one.
int TypeOf(const std::string& number) {
    return number.starts_with("+") ? 145 : 129;
}

// The number and the name go out in the character set in force. `prefix` brings its own colon and
// blank, which lets +CPBR and +CPBF share the layout.
std::string EntryLine(const Modem& modem, const char* prefix, const PhonebookEntry& entry) {
    return std::string(prefix) + std::to_string(entry.index) + ",\"" +
           Field(modem, entry.number) + "\"," + std::to_string(TypeOf(entry.number)) + ",\"" +
           EncodeText(modem.settings.characterSet, entry.text) + "\"";
}

std::string IndexRange(const Phonebook& book) {
    return "(1-" + std::to_string(book.Size()) + ")";
}

// Allows one leading plus and needs at least one character after it: "*100#" passes, while "+",
// "12+3" and an empty number do not.
bool IsPhonebookNumber(const std::string& number) {
    const std::string digits = number.starts_with("+") ? number.substr(1) : number;
    return !digits.empty() && digits.find_first_not_of("0123456789*#") == std::string::npos;
}

std::string Lower(std::string text) {
    // The cast is needed because tolower is undefined for negative values, which the bytes of
    // non-ASCII UTF-8 letters are where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The limit is that of the chosen phonebook: 150 is an index in SM, which has 250 places, but not
// in ME, which has 100.
std::optional<int> IndexIn(const Phonebook& book, const Parameter& parameter) {
    const auto index = NumberOf(parameter);
    return index && *index >= 1 && *index <= book.Size() ? index : std::nullopt;
}

}  // namespace

Result PhonebookStorage(Modem& modem, const AtCommand& command, Lines& lines) {
    Phonebook& book = modem.phonebook;
    if (command.form == Form::Test)
        return lines.push_back("+CPBS: (\"SM\",\"ME\")"), Ok();
    if (command.form == Form::Read) {
        lines.push_back("+CPBS: \"" + book.Chosen() + "\"," + std::to_string(book.Used()) + "," +
                        std::to_string(book.Size()));
        return Ok();
    }
    const auto parameters = SplitParameters(command.argument);
    if (command.form != Form::Set || parameters.size() != 1)
        return Error();
    // A storage that is not known leaves the earlier choice in force.
    return book.Choose(parameters.front().text) ? Ok() : CmeError(kCmeOperationNotAllowed);
}

Result PhonebookRead(Modem& modem, const AtCommand& command, Lines& lines) {
    const Phonebook& book = modem.phonebook;
    if (command.form == Form::Test) {
        lines.push_back("+CPBR: " + IndexRange(book) + "," +
                        std::to_string(Phonebook::kNumberLength) + "," +
                        std::to_string(Phonebook::kTextLength));
        return Ok();
    }
    const auto parameters = SplitParameters(command.argument);
    if (command.form != Form::Set || parameters.size() > 2)
        return Error();
    const auto first = IndexIn(book, parameters.front());
    // With one index the range is that single place. A second one that is given but cannot be used
    // makes the command fail instead of falling back to the first.
    const auto last = parameters.size() == 2 ? IndexIn(book, parameters[1]) : first;
    if (!first || !last || *last < *first)
        return CmeError(kCmeInvalidIndex);
    const auto& entries = book.Entries();
    // Starts at the first used index from *first on, and places without an entry give no line.
    // With 2, 5 and 9 in use, AT+CPBR=3,8 lists only 5; a range with nothing in it still ends in
    // OK.
    for (auto it = entries.lower_bound(*first); it != entries.end() && it->first <= *last; ++it)
        lines.push_back(EntryLine(modem, "+CPBR: ", it->second));
    return Ok();
}

// +CPBW=[<index>][,<number>[,<type>[,<text>]]]: with a number it writes (at the lowest free
// index when none is given), without one it erases the index.
Result PhonebookWrite(Modem& modem, const AtCommand& command, Lines& lines) {
    Phonebook& book = modem.phonebook;
    if (command.form == Form::Test) {
        lines.push_back("+CPBW: " + IndexRange(book) + "," +
                        std::to_string(Phonebook::kNumberLength) + ",(129,145)," +
                        std::to_string(Phonebook::kTextLength));
        return Ok();
    }
    const auto parameters = SplitParameters(command.argument);
    if (command.form != Form::Set || parameters.size() > 4)
        return Error();
    const bool indexGiven = !parameters.front().text.empty();
    // Here 0 asks Write for the lowest free place. A typed 0 does not get that meaning, as IndexIn
    // refuses anything below 1.
    const auto index = indexGiven ? IndexIn(book, parameters.front()) : std::optional<int>(0);
    if (!index)
        return CmeError(kCmeInvalidIndex);
    if (parameters.size() == 1) {
        if (!indexGiven)
            return Error();
        // Erasing a place that is already empty is also answered with OK.
        book.Erase(*index);
        return Ok();
    }
    PhonebookEntry entry;
    entry.number = parameters[1].text;
    // A name left out is stored as empty. One that cannot be decoded is refused only after the
    // number's own checks, so a bad number is what gets reported when both are wrong.
    const auto text =
        parameters.size() == 4 ? DecodeText(modem.settings.characterSet, parameters[3].text)
                               : std::optional<std::string>("");
    if (entry.number.size() > Phonebook::kNumberLength)
        return CmeError(kCmeDialStringTooLong);
    if (!IsPhonebookNumber(entry.number))
        return CmeError(kCmeInvalidDialCharacters);
    if (!text)
        return Error();
    // Counts bytes of UTF-8, not letters: nine two-byte letters already fill the 18.
    if (text->size() > Phonebook::kTextLength)
        return CmeError(kCmeTextTooLong);
    entry.text = *text;
    // Write gives 0 only when it looked for a free place and found none. With an index given it
    // replaces what is there, even in a full book.
    return book.Write(*index, entry) ? Ok() : CmeError(kCmeMemoryFull);
}

// +CPBF=<findtext>: the entries whose name begins with it, whatever the case.
Result PhonebookFind(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Test) {
        lines.push_back("+CPBF: " + std::to_string(Phonebook::kNumberLength) + "," +
                        std::to_string(Phonebook::kTextLength));
        return Ok();
    }
    const auto parameters = SplitParameters(command.argument);
    // Holds nothing both for a wrong number of parameters and for text that cannot be decoded, so
    // the check below covers the two together.
    const auto wanted = parameters.size() == 1
                            ? DecodeText(modem.settings.characterSet, parameters.front().text)
                            : std::nullopt;
    if (command.form != Form::Set || !wanted)
        return Error();
    // Searches the chosen phonebook only, in order of index. An empty search text is the beginning
    // of every name and so lists them all.
    for (const auto& [index, entry] : modem.phonebook.Entries())
        if (Lower(entry.text).starts_with(Lower(*wanted)))
            lines.push_back(EntryLine(modem, "+CPBF: ", entry));
    return Ok();
}
