# A modem that announces each new message with +CMTI from the start, as one whose stored
# profile holds AT+CNMI=2,1 (the picture receiver sends no AT+CNMI of its own).
indications on
