/*
 * Has the store mark the sends of gateways silent for too long, and warns once for each message it
 * returns.
 */
#include "abandoned_sends.h"

#include "escaped_field.h"
#include "message_store.h"

void TellAbandonedSends(MessageStore& store, CliOutput& output) {
    const auto marked = store.MarkAbandoned(kGatewaySilenceSeconds);
    // An empty optional means that the store failed; an empty list means that nothing was
    // abandoned, and prints nothing.
    if (!marked)
        return output.Warning(store.Error());
    for (const auto& [id, gateway] : *marked)
        output.Warning("outgoing message " + std::to_string(id) + " was being sent by " +
                       EscapedField(gateway) + ", which ended or was not seen for " +
                       std::to_string(kGatewaySilenceSeconds) +
                       " s: it may have gone out, so its state is unknown (telvara outbox --retry " +
                       std::to_string(id) + " sends it again)");
}
