#include "cp437.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// One conversion between two iconv character sets; closed when it goes out of scope.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; on failure `failedAt` is the offset of the input that did not
    // convert.
    bool run(std::string_view in, std::string& out, std::size_t& failedAt) {
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        std::vector<char> buffer(in.size() * 4 + 4);
        while (inLeft > 0) {
            char* outPtr = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t done = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer.data(), buffer.size() - outLeft);
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
                failedAt = in.size() - inLeft;
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

// The UTF-8 sequence that starts at `offset`, as one character.
QString CharacterAt(const QByteArray& utf8, std::size_t offset) {
    const QString rest = QString::fromUtf8(utf8.constData() + offset, utf8.size() - offset);
    if (rest.isEmpty())
        return {};
    return rest.left(rest.at(0).isHighSurrogate() ? 2 : 1);
}

}  // namespace

QString FromCp437(std::string_view bytes) {
    Converter converter("UTF-8", "CP437");
    std::string utf8;
    std::size_t failedAt = 0;
    // Every byte has a character in code page 437, so this fails only without iconv's tables.
    if (!converter.valid() || !converter.run(bytes, utf8, failedAt))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromStdString(utf8);
}

Cp437Encoding ToCp437(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    Converter converter("CP437", "UTF-8");
    std::string bytes;
    std::size_t failedAt = 0;
    if (!converter.valid())
        return {std::nullopt, text.left(1)};
    if (!converter.run(std::string_view(utf8.constData(), utf8.size()), bytes, failedAt))
        return {std::nullopt, CharacterAt(utf8, failedAt)};
    return {std::move(bytes), {}};
}
