#pragma once

// The suite's version, as the build names it (the project's version in CMakeLists.txt).
const char* TelvaraVersion();

// True when "--version" is among the program's arguments; "<program> <version>" is then printed
// on stdout, for the program to exit 0 before it starts anything else (a window, a port).
bool PrintedVersion(int argc, char** argv, const char* program);
