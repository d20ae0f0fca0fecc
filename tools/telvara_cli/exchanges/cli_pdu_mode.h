#pragma once

#include <functional>

#include "cli_arguments.h"
#include "cli_output.h"
#include "cli_pdu_reading.h"

class Telvara;

// Runs `work` with the modem in PDU mode (AT+CMGF=0) and puts it back into the text mode that
// the other commands and programs expect (AT+CMGF=1), whatever `work` did. `work` tells its
// own failure, before the mode goes back: the modem's answer to what failed is then still the
// last one heard.
int InPduMode(Telvara& mm, CliOutput& output, const std::function<int()>& work);

// telvara list --pdu and read INDEX --pdu.
int ListPdus(Telvara& mm, const CliRequest& request, CliOutput& output);
int ReadPdu(Telvara& mm, const CliRequest& request, CliOutput& output);

// watch --pdu: the new message at `index`, read in PDU mode; none when it could not be read
// (told on err).
std::optional<StoredPduEntry> ReadNewPdu(Telvara& mm, std::int16_t index, CliOutput& output);
// The same for a modem that is in PDU mode already, and stays in it.
std::optional<StoredPduEntry> ReadNewPduInPduMode(Telvara& mm, std::int16_t index,
                                                  CliOutput& output);
// watch --catch-up: every stored entry, read in PDU mode; none when the listing failed (told).
// An entry dropped, or a listing cut at its bound, is told too, and makes `whole` false;
// `seen` counts the entries that came, dropped ones too.
std::optional<std::vector<StoredPduEntry>> ListAllPdus(Telvara& mm, const CliRequest& request,
                                                       CliOutput& output, bool* whole = nullptr,
                                                       std::size_t* seen = nullptr);
std::optional<std::vector<StoredPduEntry>> ListPdusInPduMode(Telvara& mm,
                                                             const CliRequest& request,
                                                             CliOutput& output,
                                                             bool* whole = nullptr,
                                                             std::size_t* seen = nullptr);
