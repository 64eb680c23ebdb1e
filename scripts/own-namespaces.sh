#!/bin/sh
# Runs a program in namespaces of its own where they can be made (root, unshare, ip): a fresh
# /dev/shm, so that the daemons it starts take their single-instance locks apart from any other
# recorder or test run on this machine, and a network of its own with only loopback up, so that its
# fixed ports and port ranges meet nobody else's. Where they cannot be made, the program runs as it
# is (the tests' resource locks then keep such runs apart).
# With --check as the only argument: exits 0 when the namespaces can be made here, 1 otherwise.
can_own() {
    [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1 && command -v ip >/dev/null 2>&1 &&
        unshare -m -n --propagation private sh -c 'ip link set lo up' 2>/dev/null
}
if [ "$#" = 1 ] && [ "$1" = --check ]; then
    can_own
    exit $?
fi
if can_own; then
    exec unshare -m -n --propagation private sh -c \
        'ip link set lo up && mount -t tmpfs -o mode=1777,size=64m tmpfs /dev/shm 2>/dev/null; exec "$@"' \
        own-namespaces "$@"
fi
exec "$@"
