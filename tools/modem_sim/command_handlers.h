/*
 * Declares the handlers under one signature, so that a single table can hold them and a caller can
 * run a command without knowing which it is. A handler gets the modem whose state it reads or
 * changes, the parsed command with its form and argument, and the lines to which it adds its
 * information lines; the final result is what it returns. A new one needs a declaration here, a
 * definition outside any unnamed namespace, and an entry in HandlerOf's table. Handlers local to
 * general_commands.cpp, such as Echo and Clock, are not declared here.
 */
#pragma once

#include "modem_state.h"

// The command handlers, by the file that holds them; HandlerOf (general_commands.cpp) maps
// command names to them.

// sms_commands.cpp: TS 27.005 3.4, 3.5
Result ListMessages(Modem&, const AtCommand&, Lines&);
Result ReadMessage(Modem&, const AtCommand&, Lines&);
Result DeleteMessage(Modem&, const AtCommand&, Lines&);
Result SendMessage(Modem&, const AtCommand&, Lines&);
Result MessageFormat(Modem&, const AtCommand&, Lines&);
Result NewMessageIndication(Modem&, const AtCommand&, Lines&);

// message_service_commands.cpp: TS 27.005 3.2, 3.3
Result PreferredStorage(Modem&, const AtCommand&, Lines&);
Result ServiceCentreAddress(Modem&, const AtCommand&, Lines&);
Result ShowTextModeParameters(Modem&, const AtCommand&, Lines&);
Result SetTextModeParameters(Modem&, const AtCommand&, Lines&);

// network_commands.cpp: TS 27.007 7, 8, 10
Result Functionality(Modem&, const AtCommand&, Lines&);
Result NetworkRegistration(Modem&, const AtCommand&, Lines&);
Result GprsNetworkRegistration(Modem&, const AtCommand&, Lines&);
Result OperatorSelection(Modem&, const AtCommand&, Lines&);
Result SignalQuality(Modem&, const AtCommand&, Lines&);

// ussd_commands.cpp: TS 27.007 7.15
Result UnstructuredData(Modem&, const AtCommand&, Lines&);

// sim_commands.cpp: TS 27.007 8.3, 8.65
Result EnterPin(Modem&, const AtCommand&, Lines&);
// Answers "+CPINR", which the table keeps apart from EnterPin's "+CPIN": names are compared whole,
// not by their beginning.
Result PinRetries(Modem&, const AtCommand&, Lines&);

// phonebook_commands.cpp: TS 27.007 8.11 to 8.14
Result PhonebookStorage(Modem&, const AtCommand&, Lines&);
Result PhonebookRead(Modem&, const AtCommand&, Lines&);
Result PhonebookWrite(Modem&, const AtCommand&, Lines&);
Result PhonebookFind(Modem&, const AtCommand&, Lines&);

// status_commands.cpp: TS 27.007 10.1.9, 7.6, 8.4
Result PacketAttach(Modem&, const AtCommand&, Lines&);
Result CallingLineIdentification(Modem&, const AtCommand&, Lines&);
Result CellularResultCodes(Modem&, const AtCommand&, Lines&);
Result BatteryCharge(Modem&, const AtCommand&, Lines&);

// identity_commands.cpp: TS 27.007 5, V.25ter 6.1
Result Identity(Modem&, const AtCommand&, Lines&);
Result SubscriberIdentity(Modem&, const AtCommand&, Lines&);
