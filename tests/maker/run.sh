#!/usr/bin/env bash
# The README's steps for making a release, run as written (the shell block after its "maker steps" mark) in a
# fresh copy of the tree as a clone has it (no installed packages, no build, a git history of one commit), by a
# maker whose home holds nothing yet: the steps install the front end's packages (npm ci, through the npm
# cache), make the key with Debian's minisign, and build, install stripped, sign and publish the release, and
# what is published verifies with minisign itself. Afterwards git sees nothing but the version's commit: no
# key, no staging folder, no site. Then the release tool's refusals: an unstripped program, a program built
# as another version. Usage: tests/maker/run.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
suite=maker
source "$root/tests/gtk/checks.sh" "${1:-build}"
started=$SECONDS
needs_tools "the maker's steps" minisign node npm git tar readelf

# The copy sits in the build folder, so its own build folder lies where the tree's does relative to the
# sources, and ccache finds what it compiled before. The maker's home is empty; the caches stay the machine's.
work="$build_dir/maker"
tree="$work/tree"
home="$work/home"
rm -rf "$work"
mkdir -p "$tree" "$home"
trap 'rm -rf "$work"' EXIT
git -C "$root" ls-files -z --cached --others --exclude-standard |
  tar -C "$root" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$tree" -xf -
export GIT_AUTHOR_NAME=Maker GIT_AUTHOR_EMAIL=maker@example.com GIT_COMMITTER_NAME=Maker GIT_COMMITTER_EMAIL=maker@example.com
(cd "$tree" && git init -q && git add -A && git commit -qm "The tree as cloned") || { echo "maker: cannot make the clone"; exit 1; }
export npm_config_cache=${npm_config_cache:-$(npm config get cache)} npm_config_prefer_offline=true
command -v ccache >/dev/null && export CCACHE_DIR=${CCACHE_DIR:-$(ccache --get-config cache_dir)}
awk '/<!-- maker steps/ { mark = 1; next } mark && /^```sh/ { inside = 1; next } inside && /^```/ { exit } inside' \
  "$root/README.md" >"$work/maker-steps.sh"
check "the README holds the maker's steps" grep -q "tools/sign-update" "$work/maker-steps.sh"

# minisign asks for the key's password: twice when making the key, once when signing. Each reads its own
# lines from one endless stream, in whole blocks: 16 bytes a line keeps every block on a line boundary.
password=makers-password
# (`yes` ends on a broken pipe; the steps' own status is the one that counts.)
(cd "$tree" && yes "$password" | HOME="$home" bash -euo pipefail "$work/maker-steps.sh"; exit "${PIPESTATUS[1]}") \
  >"$work/steps.log" 2>&1
status=$?
check "the maker's steps run as written" test "$status" -eq 0
[ "$status" -eq 0 ] || tail -30 "$work/steps.log"
keys="$home/.tavimore-signing"

check "the key is in the maker's home, none in the tree" \
  bash -c 'test -f "$1/update.key" && ! find "$2" -name update.key | grep -q .' _ "$keys" "$tree"
check "git sees nothing the steps made: no key, staging folder or site" \
  bash -c 'out=$(git -C "$1" status --porcelain --untracked-files=all) && [ -z "$out" ] || { echo "  git status: $out"; false; }' _ "$tree"
check "the version's commit holds the four files that carry it" \
  bash -c '[ "$(git -C "$1" show --name-only --format= HEAD | sort | tr "\n" " ")" = \
    "VERSION packaging/app.tavimore.desktop.metainfo.xml web/package-lock.json web/package.json " ]' _ "$tree"

published="$tree/site/tavimore"
file="$published/tavimore-0.9.20-linux-$(uname -m)"
check "the manifest offers 0.9.20 at the server" node -e '
  const manifest = require(process.argv[1]);
  const entry = manifest.platforms[process.argv[2]];
  if (manifest.version !== "0.9.20" || entry.url !== `https://updates.example.com/tavimore/${process.argv[3]}`) process.exit(1);
' "$published/latest.json" "linux-$(uname -m)" "$(basename "$file")"
check "minisign verifies the published program with the maker's key, signed as tavimore 0.9.20 linux-$(uname -m)" \
  bash -c 'minisign -V -p "$1/update.pub" -m "$2" | grep -qx "Trusted comment: tavimore 0.9.20 linux-$(uname -m)"' _ "$keys" "$file"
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
  refused "is not stripped" build-release/tavimore "$keys/update.key" 0.9.20 https://updates.example.com "$tree/refused"
check "sign-update refuses a program built as another version" \
  refused "was built as 0.9.20, not 0.9.21" stage/bin/tavimore "$keys/update.key" 0.9.21 https://updates.example.com "$tree/refused"
check "nothing is published for a refused program" test ! -e "$tree/refused"

echo "maker: took $((SECONDS - started)) s"
finish
