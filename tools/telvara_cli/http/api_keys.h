#pragma once

#include <optional>
#include <string>

class MessageStore;

// The keys of the HTTP API: 256 random bits, shown once; the store keeps only their SHA-256.
std::string NewApiKey();
std::string ApiKeyHash(const std::string& key);
// Equal or not, in a time that does not depend on where they differ.
bool SameInConstantTime(const std::string& a, const std::string& b);
// The name of the key that `key` is; none for a key the store does not hold (or on an error:
// `error` then says).
std::optional<std::string> KeyOwner(MessageStore& store, const std::string& key,
                                    std::string& error);
