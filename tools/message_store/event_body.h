#pragma once

#include <QByteArray>

#include "message_store.h"

// The body an event is told with, to a webhook or a broker:
// {"id": N, "type": "message.received", "created_at": "...", "data": {...}}, compact UTF-8.
// The same event makes the same bytes every time, so that a receiver can drop a repeat.
QByteArray EventBody(const StoredEvent& event);
