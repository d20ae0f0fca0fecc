#include "cp437.h"

#include "cp437_codec.h"

namespace {

// The UTF-8 sequence that starts at `offset`, as one character.
QString CharacterAt(const QByteArray& utf8, std::size_t offset) {
    const QString rest = QString::fromUtf8(utf8.constData() + offset, utf8.size() - offset);
    if (rest.isEmpty())
        return {};
    return rest.left(rest.at(0).isHighSurrogate() ? 2 : 1);
}

}  // namespace

QString FromCp437(std::string_view bytes) {
    // Every byte has a character in code page 437, so this fails only without iconv's tables.
    const auto utf8 = Utf8OfCp437(bytes);
    if (!utf8)
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromStdString(*utf8);
}

Cp437Encoding ToCp437(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::size_t failedAt = 0;
    auto bytes = Cp437OfUtf8(std::string_view(utf8.constData(), utf8.size()), &failedAt);
    if (!bytes)
        return {std::nullopt, failedAt < static_cast<std::size_t>(utf8.size())
                                  ? CharacterAt(utf8, failedAt)
                                  : text.left(1)};
    return {std::move(*bytes), {}};
}
