#pragma once

#include <string>
#include <vector>

#include "message_store.h"

// What the reports of a sent message say of its delivery: "delivered" once every part's
// latest report says so, "failed: REASON" once one part's says it failed, else "pending";
// empty without a report.
std::string DeliveryOf(const OutgoingRecord& message, const std::vector<StoredReport>& reports);
