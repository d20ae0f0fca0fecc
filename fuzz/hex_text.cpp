// Hex text of bytes: what the sender writes, the receiver reads back byte for byte.
#include <cstdlib>
#include <string_view>

#include "sms/hex_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string hex = HexTextOfBytes(bytes);
    const auto back = BytesOfHexText(hex);
    if (!back || *back != bytes)
        std::abort();
    if (const auto decoded = BytesOfHexText(bytes)) {
        if (decoded->size() != (bytes.size() + 1) / 2 || !IsHexText(bytes))
            std::abort();
    }
    return 0;
}
