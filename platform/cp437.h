#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

// Code page 437: the bytes of the modem's "PCCP437" character set.

// The characters the bytes stand for.
QString FromCp437(std::string_view bytes);

// The text in code page 437, or the first character that code page 437 cannot hold.
struct Cp437Encoding {
    std::optional<std::string> bytes;
    QString unmappable;  // set when bytes is empty
};
Cp437Encoding ToCp437(const QString& text);
