#include "program_version.h"

#include <cstdio>
#include <cstring>

const char* TelvaraVersion() {
    return TELVARA_VERSION;
}

bool PrintedVersion(int argc, char** argv, const char* program) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program, TelvaraVersion());
            return true;
        }
        // what follows "--" is not the program's own (watch --exec -- PROGRAM --version)
        if (std::strcmp(argv[i], "--") == 0 || std::strcmp(argv[i], "--exec") == 0)
            return false;
    }
    return false;
}
