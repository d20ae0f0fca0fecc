#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "message_store.h"
#include "store_lines.h"

// The JSON line of a stored row written straight into a string, byte for byte as JsonLine
// writes record_json.h's object (keys in their sorted order), for a listing of thousands of
// rows. Only for rows whose texts are printable ASCII: none otherwise, and the caller takes
// the QJson way, which knows every escape.
std::optional<std::string> PlainReceivedLine(const StoredReceived& row);
std::optional<std::string> PlainOutgoingLine(const OutgoingRecord& message,
                                             const OutgoingNotes& notes);
