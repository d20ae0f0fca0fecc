#!/usr/bin/env bash
# Builds what it runs and opens Telvara Demo Application against a simulated modem on COM1
# that holds a few messages, one with emoji and one in parts. Once the client has listed them,
# a second simulated phone on the same network (COM2) sends it a message now and then, so new
# ones arrive while you watch. The second phone is a gateway: telvara serve holds it and
# telvara http serves its page and API at http://127.0.0.1:8725/ (TELVARA_PAGE_PORT).
# Everything started here stops when the client exits.
#
#   bash scripts/demo.sh                     the SMS client, on your display, and the gateway
#   QT_QPA_PLATFORM=vnc bash scripts/demo.sh the SMS client, for a VNC viewer on port 5900
#   DISPLAY=:99 bash scripts/demo.sh         on a virtual screen (Xvfb :99), for screenshots
#   bash scripts/demo.sh --gateway           the gateway's page alone, no display needed: the
#                                            first phone sends to it now and then (Ctrl-C ends)
#   bash scripts/demo.sh --screenshots DIR   instead, pictures of the client's three windows
#                                            and of the gateway's page into DIR
#
# Without a display it builds all the same, then says how to see the window.
set -euo pipefail
cd "$(dirname "$0")/.."

shots=""
gateway_only=""
if [ "${1:-}" = "--screenshots" ]; then
    shots="${2:?--screenshots needs a folder}"
    shots="$(mkdir -p "$shots" && cd "$shots" && pwd)"
elif [ "${1:-}" = "--gateway" ]; then
    gateway_only=1
elif [ $# -gt 0 ]; then
    echo "usage: $0 [--gateway | --screenshots DIR]" >&2
    exit 2
fi

# Only what the demo runs; scripts/test.sh builds the rest.
bash scripts/build.sh telvara-demo modem-sim telvara
bin="$PWD/build/bin"

# Pictures taken without a desktop, and a window on a virtual screen (Xvfb) or shown to a VNC
# viewer, need fonts for the emoji and the Chinese of the messages.
virtual_screen=""
if [ -z "${XDG_CURRENT_DESKTOP:-}" ] && { [ -n "${DISPLAY:-}" ] || [ "${QT_QPA_PLATFORM:-}" = vnc ]; }; then
    virtual_screen=yes
fi
if [ -n "$shots$virtual_screen" ]; then
    fonts=(fonts-noto-color-emoji fonts-wqy-microhei)
    installed=$(dpkg-query -W -f='${Status}\n' "${fonts[@]}" 2>/dev/null | grep -c 'install ok installed' || true)
    if [ "$installed" -ne ${#fonts[@]} ]; then
        sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${fonts[@]}"
    fi
fi

if [ -z "$shots$gateway_only" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'HOW'
demo.sh: built; but there is no display to open the window on (DISPLAY is not set).
To see it without a desktop session, either show it to a VNC viewer (TigerVNC, Remmina, ...)
on port 5900 of this machine:
    QT_QPA_PLATFORM=vnc bash scripts/demo.sh
or open it on a virtual screen and look at it through a screenshot (ImageMagick's import):
    Xvfb :99 -screen 0 1280x800x24 &
    DISPLAY=:99 bash scripts/demo.sh &
    DISPLAY=:99 import -window root demo.png
Or see only the gateway's page, in a browser on this machine or through ssh -L 8725:localhost:8725:
    bash scripts/demo.sh --gateway
HOW
    exit 1
fi

own=5551230001
other=5551230002
work="$(mktemp -d -t telvara-demo.XXXXXX)"
pids=()
nap=""
stop_all() {
    [ -n "$nap" ] && kill "$nap" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# Qt keeps its runtime files there; a session without one (su, ssh, a container) gets a
# private folder instead of a warning.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

cat >"$work/inbox.txt" <<'MESSAGES'
# As phones send them today: "Привет 👋 你好! On my way 🚆" in UCS2, and at 6 to 8 a long
# message in three parts, as SMS-DELIVER PDUs.
index 1
status REC UNREAD
pdu 00040B915155210300F400087040034140000A34041F044004380432043504420020D83DDC4B00204F60597D00210020004F006E0020006D007900200077006100790020D83DDE86

index 2
status REC READ
from 5551230002
time 07/04/30,14:06:00-20
text Dinner at eight, don't be late

index 3
status REC UNREAD
from Telvara
time 07/04/30,14:07:30-20
text Your balance is 12.50

index 4
status REC READ
from 15551230003
time 07/04/30,14:08:00-20
text Grüße aus Köln

index 5
status REC UNREAD
from +15551230001
time 07/04/30,14:05:09-20
text Hello from the simulated network

index 6
status REC UNREAD
pdu 00440A81551532002000007040034190000AA00500031703019C6F7A790E32CBDF6D10FD4D0EE74F7350BB5CA6A7DD671DE85E0685CFF272990CA2BF41EDB7BD0CA2A3CB2076B8EE1EA341F437888E2E83CC69F99C0EBA97CB6BD0DB0C6A86F32CD0FC0DA2A3C374101D5D0699D3653619442FCFE97350DA0D7ACED96F164858969FCB6E50D84D0631D373F1DB0D1A87DD2073DA9D9EA341E6B47C4E778182

index 7
status REC UNREAD
pdu 00440A81551532002000007040034190000AA0050003170302DCEE30881E5E97E7203ABA0C6ABFC9E536C89C96B7EF6179990582A6DF7439888E2E83A6CD2968CC4E97DD7450D84D06A5E97310FBED3E83DAE5F93C7C2ECF59A0B09B0C4A82EEF234BD0CA2A3CB2079995D0ECFCB20F79B5E9EBB40CE329E0E6A97CBF4B4FB0C32CAD3E4701E14A683E865F70E2496A7DD67101D5D06B9EB6D71593E0799E5

index 8
status REC UNREAD
pdu 00440A81551532002000007040034190000A1C050003170303DE6D101D5D06B9CBF4FB5BBE06D1CB73FADC05
MESSAGES

mkdir "$work/network"
"$bin/modem-sim" "$work/com1" --number "$own" --network "$work/network" \
    --messages "$work/inbox.txt" --log "$work/com1.log" &
pids+=($!)
"$bin/modem-sim" "$work/com2" --number "$other" --network "$work/network" &
pids+=($!)

for _ in $(seq 100); do
    [ -e "$work/com1" ] && [ -e "$work/com2" ] && break
    sleep 0.1
done
if [ ! -e "$work/com1" ] || [ ! -e "$work/com2" ]; then
    echo "demo.sh: the simulated modems did not start" >&2
    exit 1
fi
export TELVARA_COM1="$work/com1" TELVARA_COM2="$work/com2"
# The gateway's store; a send from COM2 goes through the serve that holds it.
export TELVARA_STORE="$work/gateway.sqlite"
page_port="${TELVARA_PAGE_PORT:-8725}"

# serve on the second phone and telvara http on its store, with a key for the page.
start_gateway() {
    key=$("$bin/telvara" http-key add demo | tail -n 1)
    "$bin/telvara" --port COM2 serve >"$work/serve.log" 2>&1 &
    pids+=($!)
    "$bin/telvara" http --listen "127.0.0.1:$page_port" >"$work/http.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$page_port") 2>/dev/null && return 0
        sleep 0.1
    done
    echo "demo.sh: telvara http did not start:" >&2
    cat "$work/http.log" >&2
    exit 1
}
say_page() {
    echo "The gateway's page: http://127.0.0.1:$page_port/ with the key $key"
}

if [ -n "$shots" ]; then
    QT_QPA_PLATFORM=offscreen "$bin/telvara-demo" --screenshots "$shots"
    # The page, once the first phone has sent the gateway a few messages and the gateway has
    # sent one back.
    start_gateway
    for text in "Привет 👋 你好! On my way 🚆" "Dinner at eight, don't be late" \
        "Grüße aus Köln" "Running late, sorry" \
        "The train from Oslo leaves at 9:40 and reaches Bergen at 16:30, so I will be at the hotel around five. If the meeting moves to Thursday, tell me before noon and I change the ticket; otherwise see you all at dinner. Bring the printed plans, the projector in the room does not work."; do
        "$bin/telvara" --port COM1 send "$other" "$text" >/dev/null
    done
    "$bin/telvara" --port COM2 send --queue "$own" "See you at the station" >/dev/null
    /usr/bin/python3 tests/page/page_screenshots.py "http://127.0.0.1:$page_port" "$key" \
        "$shots" 5
    exit
fi

start_gateway
if [ -n "$gateway_only" ]; then
    # The first phone, without the client, sends the gateway a message now and then.
    say_page
    echo "The first phone ($own, on COM1) sends it a message about every 20 seconds; Ctrl-C ends."
    texts=("Привет 👋 你好! On my way 🚆" "Dinner at eight, don't be late" "Grüße aus Köln"
           "Are you there? 👀" "Happy birthday! 🎂🎉")
    n=0
    while :; do
        "$bin/telvara" --port COM1 send "$other" "${texts[n % ${#texts[@]}]}" >/dev/null 2>&1 || true
        n=$((n + 1))
        sleep 20 & nap=$!
        wait "$nap"
    done
fi

# The other phone: its first message a few seconds after the client has listed the stored
# ones, so that the list first shows those; then one every 20 seconds or so. The listing
# is over when the client asks for the signal (AT+CSQ) after its list command (AT+CMGL).
(
    nap=""
    trap '[ -n "$nap" ] && kill "$nap" 2>/dev/null; exit 0' TERM
    pause() { sleep "$1" & nap=$!; wait "$nap"; }
    listed() { sed -n '/^AT+CMGL/,$p' "$work/com1.log" 2>/dev/null | grep -q '^AT+CSQ'; }
    until listed; do pause 0.5; done
    pause 5
    long="Quick update on the trip: the train from Oslo leaves at 9:40 and reaches Bergen at"
    long+=" 16:30, so I will be at the hotel around five. If the meeting moves to Thursday,"
    long+=" tell me before noon and I change the ticket; otherwise see you all at dinner. Bring"
    long+=" the printed plans, the projector in the room does not work. Call me if anything"
    long+=" changes, I keep my phone on the whole day."
    texts=("Are you there? 👀" "Running late, sorry" "Привет! Буду через 10 минут 🚕"
           "$long" "See you at the station" "Happy birthday! 🎂🎉")
    n=0
    while :; do
        "$bin/telvara" --port COM2 send "$own" "${texts[n % ${#texts[@]}]}" >/dev/null 2>&1 || true
        n=$((n + 1))
        pause 20
    done
) &
pids+=($!)

echo "Telvara Demo Application: press Connect with COM1 selected."
echo "Once the list has filled, a second phone ($other, on COM2) sends a message about"
echo "every 20 seconds. Its link is $TELVARA_COM2; what it holds, from another terminal:"
echo "    $bin/telvara --port $TELVARA_COM2 list"
say_page
"$bin/telvara-demo"
