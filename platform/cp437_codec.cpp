/*
 * Converts between UTF-8 and code page 437 with iconv. Both public functions go through Convert,
 * which opens a Converter for that one call, runs the whole input through it and turns a failure
 * into an empty optional.
 */
#include "cp437_codec.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// One conversion between two iconv character sets; closed when it goes out of scope.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        // iconv_open reports failure as -1, which is no descriptor to close.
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
            // E2BIG only means that the buffer is full: its content is already appended, and the
            // next round goes on from inPtr.
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
                // iconv stops before the sequence it cannot convert: for "ab€", 3 of 5 bytes are
                // left, so the offset is 2.
                failedAt = in.size() - inLeft;
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

std::optional<std::string> Convert(const char* to, const char* from, std::string_view in,
                                   std::size_t* failedAt) {
    Converter converter(to, from);
    std::string out;
    std::size_t at = 0;
    const bool done = converter.valid() && converter.run(in, out, at);
    // Stays 0 when the converter did not open.
    if (failedAt)
        *failedAt = at;
    if (!done)
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> Cp437OfUtf8(std::string_view utf8, std::size_t* failedAt) {
    return Convert("CP437", "UTF-8", utf8, failedAt);
}

std::optional<std::string> Utf8OfCp437(std::string_view bytes) {
    return Convert("UTF-8", "CP437", bytes, nullptr);
}
