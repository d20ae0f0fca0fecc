#pragma once

#include <string>
#include <string_view>

#include "sms/result.h"
#include "sms/status_report.h"

// A status report as the modem passes it on or announces it (TS 27.005 3.4.1), one entry of
// the driver's report queue:
//   "+CDS: <length>" CR LF <pdu> CR LF                            PDU mode
//   "+CDS: <fo>,<mr>,[<ra>],[<tora>],<scts>,<dt>,<st>" CR LF      text mode
//   "+CDSI: <mem>,<index>" CR LF                                  stored in <mem>
struct ReportIndication {
    bool stored = false;
    sms::StatusReport report;  // the report passed on
    std::string storage;       // where a stored one is ("SR")
    int index = 0;             // and its index there
};

// Refused, with the reason, when the entry is none of these or does not read.
sms::Result<ReportIndication> CutReportIndication(std::string_view entry);
