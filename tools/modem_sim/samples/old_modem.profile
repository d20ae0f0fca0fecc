# An older modem: alpha fields left out, an empty slot reads as OK alone, plain ERROR,
# a prompt in two pieces and a status line after every second answer.
echo on
cmee 0
empty-alpha omitted
empty-slot ok
prompt split
clock-zone required
answer +CGMI Oldco
answer +CGMM GM-862
unsolicited +CREG: 1
unsolicited-every 2
