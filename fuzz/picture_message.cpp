// What the picture receiver does with a message text: hex digits back to bytes, the bytes to the
// picture loader. Neither may fail on anything a stranger sends.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <cstdlib>
#include <string_view>

#include "sms/hex_text.h"

namespace {
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The loaders complain about broken pictures on every run; that is what they get here.
    static const auto previous = qInstallMessageHandler(Silent);
    (void)previous;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto bytes = BytesOfHexText(text);
    if (!bytes)
        return 0;
    QByteArray file(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&file);
    QImageReader reader(&buffer);  // the format is guessed from the bytes, as for a file
    const QImage picture = reader.read();
    if (!picture.isNull() && (picture.width() <= 0 || picture.height() <= 0))
        std::abort();
    return 0;
}
