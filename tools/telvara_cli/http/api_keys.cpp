/*
 * Makes API keys and finds whose key a caller holds. A new key exists in plain form only as
 * NewApiKey's result; ApiKeyHash gives the form that is compared, so KeyOwner hashes what it was
 * given and matches that against the stored hashes.
 */
#include "api_keys.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include "message_store.h"

std::string NewApiKey() {
    QByteArray bytes(32, '\0');
    // The system's source of randomness, fit for keys.
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    // 32 bytes make 43 base64 characters without padding, so a key is 47 characters with its
    // prefix.
    return "tvk_" +
           bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
               .toStdString();
}

std::string ApiKeyHash(const std::string& key) {
    return QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

bool SameInConstantTime(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    // volatile makes each pass store its result, so the loop cannot be cut short at the first
    // difference.
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::optional<std::string> KeyOwner(MessageStore& store, const std::string& key,
                                    std::string& error) {
    const auto keys = store.Keys();
    if (!keys) {
        error = store.Error();
        return std::nullopt;
    }
    const std::string hash = ApiKeyHash(key);
    std::optional<std::string> owner;
    // every key compared, found or not
    for (const KeyRecord& record : *keys)
        if (SameInConstantTime(record.hash, hash) && !owner)
            owner = record.name;
    // An unknown key leaves `error` untouched; callers tell it from a store failure by that.
    return owner;
}
