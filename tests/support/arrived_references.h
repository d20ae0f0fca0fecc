#pragma once

// The concatenation reference of each long message that a simulated phone holds, read as
// another program would (AT+CMGF=0, AT+CMGL=4 on its link), from the first part of each, in
// the order they are stored. Empty when the phone does not answer. Nothing here uses Qt.

#include <string>
#include <vector>

std::vector<int> ArrivedReferences(const std::string& link);
