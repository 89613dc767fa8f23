#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed tool
# headless: it must find its library through its relative run path and keep
# running until stopped.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/quillane lib/libvelarix.so include/velarix.h share/applications/quillane.desktop \
            share/icons/hicolor/16x16/apps/quillane.png share/icons/hicolor/32x32/apps/quillane.png \
            share/icons/hicolor/48x48/apps/quillane.png; do
  [ -e "$prefix/$file" ] || { echo "missing: $file"; exit 1; }
done
readelf -d "$prefix/bin/quillane" | grep -q 'RUNPATH.*\$ORIGIN/../lib' || { echo "no relative run path"; exit 1; }
grep -q '^MimeType=image/bmp;image/jpeg;image/png;$' "$prefix/share/applications/quillane.desktop"

# Started elsewhere, with nothing on the library path: still running after 3 s.
cd "$prefix/share"
status=0
QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH= timeout 3 "$prefix/bin/quillane" || status=$?
[ "$status" -eq 124 ] || { echo "the installed tool ended with status $status"; exit 1; }
echo "installed tool ran from $prefix"
