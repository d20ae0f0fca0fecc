#include "sms/data_coding.h"

namespace sms {
namespace {

// Bits 3 and 2 of the general coding groups.
Alphabet GeneralAlphabet(int dataCoding) {
    switch ((dataCoding >> 2) & 3) {
        case 1:
            return Alphabet::Data8;
        case 2:
            return Alphabet::Ucs2;
        default:  // 0 default alphabet; 3 reserved
            return Alphabet::Gsm7;
    }
}

}  // namespace

int DataCodingOf(Alphabet alphabet) {
    switch (alphabet) {
        case Alphabet::Data8:
            return 0x04;
        case Alphabet::Ucs2:
            return 0x08;
        default:
            return 0x00;
    }
}

Result<Alphabet> AlphabetOfDataCoding(int dataCoding) {
    const int group = dataCoding >> 4;
    if (group < 0x8) {  // 00xx general, 01xx general marked for automatic deletion
        if (dataCoding & 0x20)
            return Result<Alphabet>::Failure("the text is compressed, which is not supported");
        return Success(GeneralAlphabet(dataCoding));
    }
    switch (group) {
        case 0xE:  // message waiting indication, UCS2
            return Success(Alphabet::Ucs2);
        case 0xF:  // data coding / message class
            return Success((dataCoding & 0x04) ? Alphabet::Data8 : Alphabet::Gsm7);
        default:  // 1100 and 1101 message waiting in the default alphabet; 1000 to 1011 reserved
            return Success(Alphabet::Gsm7);
    }
}

}  // namespace sms
