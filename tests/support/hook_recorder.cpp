// A program for watch --exec to run in tests: writes what it was given into files of DIR,
// so that a test can compare them with what was sent.
//
//   hook_recorder DIR MODE [ARGS...]
//     DIR/stdin  its standard input, byte for byte
//     DIR/env    its TELVARA_* variables, "NAME=value" a line, sorted
//     DIR/args   ARGS, each ended by a NUL
//     DIR/runs   a line per run, so that a test sees how often it ran
//   and the same files of the N-th run as DIR/stdin.N, DIR/env.N and DIR/args.N
//   MODE: ok | exit:N | sleep:MS | stubborn:MS (sleeps, SIGTERM ignored) | crash (SIGKILL) | say
//   (say: "out" on stdout, "err" on stderr)
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The test runner's own variables are left out.
bool Recorded(const std::string& variable) {
    for (const char* runner :
         {"TELVARA_BIN_DIR=", "TELVARA_SOURCE_DIR=", "TELVARA_COM", "TELVARA_TRACE="})
        if (variable.starts_with(runner))
            return false;
    return variable.starts_with("TELVARA_");
}

std::string TelvaraVariables() {
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
        if (Recorded(*e))
            variables.emplace_back(*e);
    std::sort(variables.begin(), variables.end());
    std::string lines;
    for (const auto& v : variables) lines += v + "\n";
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 64;
    const std::string dir = argv[1];
    const std::string mode = argv[2];
    if (mode.starts_with("stubborn:"))
        std::signal(SIGTERM, SIG_IGN);
    std::string args;
    for (int i = 3; i < argc; ++i) args += std::string(argv[i]) + '\0';
    const std::string input(std::istreambuf_iterator<char>(std::cin), {});
    // Each run's files also under its number, from 1, for a program run more than once.
    std::ifstream earlier(dir + "/runs");
    const auto run = std::count(std::istreambuf_iterator<char>(earlier), {}, '\n') + 1;
    for (const std::string& suffix : {std::string(), "." + std::to_string(run)}) {
        Write(dir + "/args" + suffix, args);
        Write(dir + "/env" + suffix, TelvaraVariables());
        Write(dir + "/stdin" + suffix, input);
    }
    std::ofstream(dir + "/runs", std::ios::app) << "run\n";
    const std::string value = mode.substr(mode.find(':') + 1);
    if (mode.starts_with("exit:"))
        return std::atoi(value.c_str());
    if (mode.starts_with("sleep:") || mode.starts_with("stubborn:"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
    if (mode == "crash")
        std::raise(SIGKILL);
    if (mode == "say") {
        std::cout << "out" << std::flush;
        std::cerr << "err" << std::flush;
    }
    return 0;
}
