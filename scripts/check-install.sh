#!/usr/bin/env bash
# Installs the suite from build/ into a temporary prefix and checks what lands there: the
# programs and nothing else in bin/, menu entries that validate and name an installed program
# and icon, icons of the right sizes, man pages without formatting warnings, the licence in
# Debian's copyright format and the changelog, a unit whose ExecStart is the prefix's telvara,
# a command line and simulator that link no Qt Widgets or Gui. Then builds the two Debian
# packages, telvara (command line and gateway, for a headless box) and telvara-desktop (the
# window programs), and checks their fields, their Depends and that they carry the same.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "check-install: $*" >&2
    failures=$((failures + 1))
}

programs=(brisca-receive brisca-send modem-sim sertalk telvara telvara-demo)
desktop_ids=(org.telvara.BriscaReceive org.telvara.BriscaSend org.telvara.Sertalk
             org.telvara.TelvaraDemo)
man_pages=(modem-sim telvara)

# The width and height a PNG file's header gives, as "WxH".
png_size() {
    local bytes
    read -r -a bytes <<<"$(od -An -tu1 -j16 -N8 "$1")"
    echo "$(((bytes[0] << 24) + (bytes[1] << 16) + (bytes[2] << 8) + bytes[3]))x$(((bytes[4] << 24) + (bytes[5] << 16) + (bytes[6] << 8) + bytes[7]))"
}

check_programs() {
    local found
    found=$(cd "$prefix/bin" && ls | sort | tr '\n' ' ')
    [ "$found" = "${programs[*]} " ] || fail "bin/ holds \"$found\", not \"${programs[*]} \""
    for p in "${programs[@]}"; do
        [ -x "$prefix/bin/$p" ] || fail "bin/$p is not executable"
    done
}

check_desktop_entries() {
    local entry exec icon size
    for id in "${desktop_ids[@]}"; do
        entry=$prefix/share/applications/$id.desktop
        [ -f "$entry" ] || { fail "no menu entry $id.desktop"; continue; }
        # desktop-file-validate exits 0 on warnings; they count here too.
        local report
        report=$(desktop-file-validate "$entry" 2>&1) || true
        [ -z "$report" ] || fail "$report"
        exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
        [ -x "$prefix/bin/$exec" ] || fail "$id.desktop starts \"$exec\", which is not installed"
        grep -qx 'Terminal=false' "$entry" || fail "$id.desktop lacks Terminal=false"
        icon=$(sed -n 's/^Icon=//p' "$entry")
        [ "$icon" = "$id" ] || fail "$id.desktop names the icon \"$icon\""
        for size in 48x48 256x256; do
            local png=$prefix/share/icons/hicolor/$size/apps/$id.png
            if [ -f "$png" ]; then
                [ "$(png_size "$png")" = "$size" ] || fail "$png is $(png_size "$png")"
            else
                fail "no icon $size/apps/$id.png"
            fi
        done
        [ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no icon scalable/apps/$id.svg"
    done
}

check_man_pages() {
    local page warnings
    for name in "${man_pages[@]}"; do
        page=$prefix/share/man/man1/$name.1.gz
        [ -f "$page" ] || { fail "no man page man1/$name.1.gz"; continue; }
        warnings=$(zcat "$page" | groff -man -ww -z -Tutf8 2>&1) || true
        [ -z "$warnings" ] || fail "man page $name.1: $warnings"
    done
    [ -f "$prefix/share/doc/telvara/examples/inbox.txt" ] || fail "no sample messages"
}

version=$(sed -n 's/^project(Telvara VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# share/doc/telvara/copyright: machine-readable, under the licence of LICENSE word for word;
# changelog.gz: its latest entry is this version.
check_doc_files() {
    local doc=$1 copyright text
    copyright=$doc/copyright
    if [ -f "$copyright" ]; then
        [ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
            fail "$copyright is not in the machine-readable format"
        grep -qx 'Copyright: 2026 The Telvara developers' "$copyright" ||
            fail "$copyright does not name The Telvara developers"
        grep -qx 'License: Expat' "$copyright" || fail "$copyright names no Expat (MIT) licence"
        # The stand-alone License paragraph: after the last "License: Expat".
        text=$(awk '/^License: Expat$/ { n = NR } { line[NR] = $0 }
                    END { for (i = n + 1; i <= NR; i++) print line[i] }' "$copyright" |
               sed 's/^ //; s/^\.$//')
        [ "$text" = "$(sed '1,/^Copyright/d' LICENSE | sed '1{/^$/d}')" ] ||
            fail "the licence in $copyright is not the text of LICENSE"
    else
        fail "no $copyright"
    fi
    if [ -f "$doc/changelog.gz" ]; then
        gzip -t "$doc/changelog.gz" || fail "$doc/changelog.gz is no gzip file"
        zcat "$doc/changelog.gz" | head -1 | grep -q "^telvara ($version) " ||
            fail "$doc/changelog.gz does not begin with version $version"
    else
        fail "no $doc/changelog.gz"
    fi
}

# The command line and the simulator need nothing of a desktop.
check_headless() {
    local program
    for program in telvara modem-sim; do
        if ldd "$1/$program" | grep -E 'libQt6(Widgets|Gui)'; then
            fail "$1/$program links a desktop library"
        fi
    done
}

# The unit under $1 starts the telvara of the prefix $2, with the settings of every instance
# in $3/telvara/serve.conf and then, when it is there, its own in $3/telvara/serve.d/, a folder
# that is installed.
check_unit() {
    local exec_start
    exec_start=$(sed -n 's/^ExecStart=//p' "$1/lib/systemd/system/telvara-serve@.service")
    [[ "$exec_start" == "$2/bin/telvara --port /dev/%I "* ]] ||
        fail "the unit under $1 starts \"$exec_start\", not $2/bin/telvara"
    [[ "$exec_start" == *" serve --config $3/telvara/serve.conf --config-if-present $3/telvara/serve.d/%i.conf" ]] ||
        fail "the unit under $1 does not read $3/telvara/serve.conf, then serve.d/%i.conf: \"$exec_start\""
    [ -d "$4/telvara/serve.d" ] || fail "no folder $4/telvara/serve.d"
}

# check_deb NAME PROGRAMS DEPENDENCIES NOT_DEPENDENCIES: the package NAME_<version>_*.deb
# holds those programs in /usr/bin, no other, depends on each of DEPENDENCIES and none of
# NOT_DEPENDENCIES, and carries its copyright and changelog.
check_deb() {
    local name=$1 deb depends names listed
    local -a want=($2) needs=($3) avoids=($4)
    deb=$(echo "$work"/deb/"${name}"_*.deb)
    [ -f "$deb" ] || { fail "cpack made no ${name}_*.deb"; return; }
    [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "the package is not named $name"
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "$name has no maintainer"
    [ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "$name has no description"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$name's version is not $version"
    depends=$(dpkg-deb -f "$deb" Depends)
    names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
    for dependency in "${needs[@]}"; do
        grep -qxF "$dependency" <<<"$names" || fail "$name's Depends lacks $dependency: $depends"
    done
    for dependency in "${avoids[@]}"; do
        ! grep -qxF "$dependency" <<<"$names" || fail "$name depends on $dependency: $depends"
    done
    listed=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for p in "${want[@]}"; do
        grep -qx "./usr/bin/$p" <<<"$listed" || fail "$name lacks /usr/bin/$p"
    done
    [ "$(grep -c '^\./usr/bin/.' <<<"$listed")" -eq ${#want[@]} ] ||
        fail "$name's /usr/bin holds more than ${want[*]}"
    dpkg-deb -x "$deb" "$work/unpacked-$name"
    check_doc_files "$work/unpacked-$name/usr/share/doc/$name"
    echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes"
    echo "Depends: $depends"
}

check_package() {
    cpack --config build/CPackConfig.cmake -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; fail "cpack failed"; return; }
    check_deb telvara "modem-sim telvara" "libc6 libstdc++6 libqt6core6 libqt6serialport6 libqt6sql6-sqlite" \
        "libqt6gui6 libqt6widgets6"
    check_deb telvara-desktop "brisca-receive brisca-send sertalk telvara-demo" \
        "libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6" ""
    check_headless "$work/unpacked-telvara/usr/bin"
    check_unit "$work/unpacked-telvara/usr" /usr /etc "$work/unpacked-telvara/etc"
    [ -f "$work/unpacked-telvara/etc/telvara/serve.conf" ] || fail "telvara lacks /etc/telvara/serve.conf"
    dpkg-deb -I "$work"/deb/telvara_*.deb conffiles | grep -qx /etc/telvara/serve.conf ||
        fail "/etc/telvara/serve.conf is not a conffile of telvara"
}

cmake --install build --prefix "$prefix" >/dev/null
check_programs
check_desktop_entries
check_man_pages
check_doc_files "$prefix/share/doc/telvara"
check_doc_files "$prefix/share/doc/telvara-desktop"
check_headless "$prefix/bin"
check_unit "$prefix" "$prefix" "$prefix/etc" "$prefix/etc"
check_package
if [ "$failures" -gt 0 ]; then
    echo "check-install: $failures failed" >&2
    exit 1
fi
echo "check-install: the install and the packages are complete"
