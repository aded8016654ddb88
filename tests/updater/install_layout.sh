#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the layout with the desktop's own tools:
# install_layout.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1 build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
id=app.tavimore.desktop
[ -x "$prefix/bin/tavimore" ] || fail "no program in bin/"
entry="$prefix/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx "Exec=\"$prefix/bin/tavimore\"" "$entry" || fail "the entry does not start the installed program: $(grep Exec= "$entry")"
grep -qx "Icon=$id" "$entry" || fail "the entry names another icon"
for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no ${size}px icon"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "metainfo does not validate: $(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml")"

# The debug information only when asked: a default install is the stripped program and no .debug folder
# (nor an old debug file left from an earlier install, which would no longer match); the debug component
# puts beside it the file its .gnu_debuglink names, with the CRC it records.
mkdir -p "$prefix/bin/.debug" && echo "an older build's" >"$prefix/bin/.debug/tavimore.debug"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
[ ! -e "$prefix/bin/.debug" ] || fail "a default install leaves $(ls -A "$prefix/bin/.debug") in bin/.debug"
size=$(stat -c %s "$prefix/bin/tavimore")
[ "$size" -lt $((16 << 20)) ] || fail "the installed program is $size bytes"
"$cmake" --install "$build" --prefix "$prefix" --component debug >/dev/null
debug="$prefix/bin/.debug/tavimore.debug"
[ -f "$debug" ] || fail "the debug component installs no debug file"
link=$(mktemp)
objcopy --dump-section .gnu_debuglink="$link" "$prefix/bin/tavimore" "$link.copy" && [ -s "$link" ] || fail "no .gnu_debuglink"
python3 - "$link" "$debug" <<'PY' || fail "the debug file does not match the program's .gnu_debuglink"
import sys, zlib
link = open(sys.argv[1], "rb").read()
name = link[: link.index(b"\0")]
crc = int.from_bytes(link[-4:], "little")
assert name == b"tavimore.debug", name
assert zlib.crc32(open(sys.argv[2], "rb").read()) == crc
PY
rm -f "$link" "$link.copy"
