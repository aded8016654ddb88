# Sourced by the scripts that run Node.js: puts the project's own Node.js first on PATH when scripts/setup
# installed one into .tools/node because the system's was too old for the front end.
_tavimore_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -x "$_tavimore_root/.tools/node/bin/node" ]; then
  case ":$PATH:" in
    *":$_tavimore_root/.tools/node/bin:"*) ;;
    *) export PATH="$_tavimore_root/.tools/node/bin:$PATH" ;;
  esac
fi
unset _tavimore_root
