#pragma once

#include <string>

// The <err> of "+CME ERROR:" (TS 27.007 9.2) and "+CMS ERROR:" (TS 27.005 3.2.5): its number,
// or its words when AT+CMEE=2 asked for verbose values. A number without words stays a number.
std::string CmeErrorValue(int code, bool verbose);
std::string CmsErrorValue(int code, bool verbose);
