#!/bin/bash
# Runs the given test program (with its arguments) inside a private network namespace whose loopback
# interface is up and carries the multicast routes, so LAN searches reach only the test's own fake
# devices. Exits 77 (skipped) where no namespace can be made (not root, no user namespaces).
if [ "$1" != "--inside" ]; then
    unshare -n true 2>/dev/null || { echo "no private network namespace here: skipped"; exit 77; }
    exec unshare -n "$0" --inside "$@"
fi
shift
ip link set lo up || exit 77
ip route add 224.0.0.0/4 dev lo || exit 77
export VORELT_IN_SEARCH_NAMESPACE=1
exec "$@"
