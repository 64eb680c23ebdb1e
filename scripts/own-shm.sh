#!/bin/sh
# Runs a test program with a /dev/shm of its own, so that the daemons it starts take their
# single-instance locks apart from any other recorder or test run on this machine. Where a private
# mount namespace cannot be made (not root, no unshare), the program runs as it is.
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1 \
    && unshare -m --propagation private true 2>/dev/null; then
    exec unshare -m --propagation private sh -c \
        'mount -t tmpfs -o mode=1777,size=64m tmpfs /dev/shm 2>/dev/null; exec "$@"' own-shm "$@"
fi
exec "$@"
