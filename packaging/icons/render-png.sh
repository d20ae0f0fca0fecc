#!/usr/bin/env bash
# Renders the PNG icons from the SVG drawings beside this script (needs rsvg-convert, Debian
# package librsvg2-bin). The PNGs are kept in the repository, so a build needs no renderer; run
# this after changing a drawing.
set -euo pipefail
cd "$(dirname "$0")"
for svg in *.svg; do
    for size in 48 256; do
        mkdir -p "${size}x${size}"
        rsvg-convert -w "$size" -h "$size" "$svg" -o "${size}x${size}/${svg%.svg}.png"
    done
done
