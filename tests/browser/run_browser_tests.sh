#!/usr/bin/env bash
# Runs the end-to-end suites that drive Debian's Chromium: exit 77 (a skipped test for CTest) when
# playwright-core is not installed or the browser cannot start here; otherwise the suites' result.
# Arguments: the end-to-end test program, then the suite names.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -d "$here/node_modules/playwright-core" ]; then
    echo "playwright-core is not installed (scripts/install-deps.sh installs it)" >&2
    exit 77
fi
timeout 60 node "$here/login.js" --probe || exit 77
program="$1"
shift
exec "$(dirname "$here")/../scripts/own-namespaces.sh" "$program" "$@"
