#!/usr/bin/env bash
# The README's steps for making a release, run as written (the shell block after its "maker steps" mark) in a
# scratch copy of the tree, with the key made by Debian's minisign: the release is built, installed stripped,
# signed and published, and what is published verifies with minisign itself. Then the release tool's
# refusals: an unstripped program, a program built as another version. Usage: tests/maker/run.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
suite=maker
source "$root/tests/gtk/checks.sh" "${1:-build}"
started=$SECONDS
needs_tools "the maker's steps" minisign node tar readelf

# The copy sits in the build folder, so its own build folder lies where the tree's does relative to the
# sources, and ccache finds what it compiled before.
tree="$build_dir/maker-tree"
rm -rf "$tree"
mkdir -p "$tree"
trap 'rm -rf "$tree"' EXIT
tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=./artifacts --exclude=./web/node_modules \
  --exclude=./web/dist -cf - . | tar -C "$tree" -xf -
ln -s "$root/web/node_modules" "$tree/web/node_modules"
awk '/<!-- maker steps/ { mark = 1; next } mark && /^```sh/ { inside = 1; next } inside && /^```/ { exit } inside' \
  "$root/README.md" >"$tree/maker-steps.sh"
check "the README holds the maker's steps" grep -q "tools/sign-update" "$tree/maker-steps.sh"

# minisign asks for the key's password: twice when making the key, once when signing. Each reads its own
# lines from one endless stream, in whole blocks: 16 bytes a line keeps every block on a line boundary.
password=makers-password
# (`yes` ends on a broken pipe; the steps' own status is the one that counts.)
(cd "$tree" && yes "$password" | bash -euo pipefail maker-steps.sh; exit "${PIPESTATUS[1]}") >"$tree/steps.log" 2>&1
status=$?
check "the maker's steps run as written" test "$status" -eq 0
[ "$status" -eq 0 ] || tail -30 "$tree/steps.log"

published="$tree/site/tavimore"
file="$published/tavimore-0.9.20-linux-$(uname -m)"
check "the manifest offers 0.9.20 at the server" node -e '
  const manifest = require(process.argv[1]);
  const entry = manifest.platforms[process.argv[2]];
  if (manifest.version !== "0.9.20" || entry.url !== `https://updates.example.com/tavimore/${process.argv[3]}`) process.exit(1);
' "$published/latest.json" "linux-$(uname -m)" "$(basename "$file")"
check "minisign verifies the published program with the maker's key, signed as tavimore 0.9.20 linux-$(uname -m)" \
  bash -c 'minisign -V -p "$1/update.pub" -m "$2" | grep -qx "Trusted comment: tavimore 0.9.20 linux-$(uname -m)"' _ "$tree" "$file"
check "the published program is the installed one, stripped" \
  bash -c 'cmp -s "$1" "$2/stage/bin/tavimore" && ! readelf -S "$1" | grep -q "\.debug_info"' _ "$file" "$tree"
check "the release carries its version" grep -qaF "TAVIMORE_VERSION=0.9.20" "$file"
check "the version is set everywhere it is written" \
  bash -c 'grep -qx 0.9.20 "$1/VERSION" && grep -q "\"version\": \"0.9.20\"" "$1/web/package.json" &&
    grep -q "<release version=\"0.9.20\"" "$1/packaging/app.tavimore.desktop.metainfo.xml"' _ "$tree"

refused() {
  local expected=$1
  shift
  local out
  out=$(cd "$tree" && yes "$password" | tools/sign-update "$@" 2>&1) && return 1
  grep -qF "$expected" <<<"$out" || { echo "  said: $out"; return 1; }
}
check "sign-update refuses an unstripped program" \
  refused "is not stripped" build-release/tavimore update.key 0.9.20 https://updates.example.com "$tree/refused"
check "sign-update refuses a program built as another version" \
  refused "was built as 0.9.20, not 0.9.21" stage/bin/tavimore update.key 0.9.21 https://updates.example.com "$tree/refused"
check "nothing is published for a refused program" test ! -e "$tree/refused"

echo "maker: took $((SECONDS - started)) s"
finish
