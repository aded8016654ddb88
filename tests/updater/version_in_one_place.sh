#!/usr/bin/env bash
# The version is written once, in VERSION: the program carries it (the marker the release tool reads), and
# the files that must name it literally agree: version_in_one_place.sh SOURCE_DIR PROGRAM
set -euo pipefail
src=$1 program=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
version=$(head -n1 "$src/VERSION")
[ -n "$version" ] || fail "VERSION is empty"
grep -qaF "TAVIMORE_VERSION=$version" "$program" || fail "the program does not carry $version"
node -e '
  const [dir, version] = process.argv.slice(1);
  const pkg = require(dir + "/web/package.json"), lock = require(dir + "/web/package-lock.json");
  for (const [name, found] of [["package.json", pkg.version], ["package-lock.json", lock.version], ["package-lock.json root", lock.packages[""].version]])
    if (found !== version) { console.error(`FAIL: ${name} says ${found}, VERSION says ${version}`); process.exit(1); }
' "$src" "$version"
newest=$(grep -o '<release version="[^"]*"' "$src/packaging/app.tavimore.desktop.metainfo.xml" | head -n1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the metainfo's newest release is $newest, VERSION says $version"
grep -q 'import.meta.env.VITE_APP_VERSION' "$src/web/src/brand/constants.ts" || fail "the front end does not take VITE_APP_VERSION"
