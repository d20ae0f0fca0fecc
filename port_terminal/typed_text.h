#pragma once

#include <QString>
#include <string>

// The bytes a typed text goes out as: a Latin-1 character as its one byte, as before, and
// any other character as UTF-8 (a modem set to AT+CSCS="UTF-8" takes it), never as "?".
std::string ModemBytes(const QString& typed);

// What Send adds after the typed line.
enum class LineEnding { Cr, CrLf, Lf };
std::string LineEndingBytes(LineEnding ending);
