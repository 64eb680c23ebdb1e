#!/usr/bin/env bash
# The run command's demo camera settings: written at the first start, and on a later start with another
# port the saved camera line moves there with a checksum file that still verifies; nothing else changes;
# the web server listens on 8080 and 8443, also when an earlier run saved it on 80 and 443; the RTSP
# server is on its port, and a file of an earlier run without one gets it.
set -euo pipefail
script=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
settings=$folder/.vorelt/dvr.conf
camera=d0000000-0000-4000-8000-00000000de70
fail() { echo "FAILED: $*" >&2; exit 1; }

"$script" "$settings" 8554
grep -qx "set device $camera rtsp_port int 8554" "$settings" || fail "first settings without the port"
grep -q "port int 8080$" "$settings" && grep -q "sslport int 8443$" "$settings" || fail "first settings without the web ports"
server=$(sed -n 's/^adddevice rtspserver \([0-9a-f-]*\)$/\1/p' "$settings")
[ -n "$server" ] && grep -qx "set device $server port int 8554" "$settings" || fail "first settings without the RTSP server"
rm "$settings"
"$script" "$settings" 8555 9554
grep -qx "set device $server port int 9554" "$settings" || fail "the RTSP server not on the port asked"

# As the daemon saves it: camera lines, its checksum file.
printf 'set global global recordername string Kept\nset camera %s rtsp_port int 8554\nset camera %s name string Demo camera\n' \
    "$camera" "$camera" >"$settings"
(cd "$folder/.vorelt" && sha1sum dvr.conf >.dvr.conf.SHA1SUM)
"$script" "$settings" 9000 >/dev/null
grep -qx "set camera $camera rtsp_port int 9000" "$settings" || fail "the port did not move"
grep -qx "set global global recordername string Kept" "$settings" || fail "another line changed"
(cd "$folder/.vorelt" && sha1sum -c --status .dvr.conf.SHA1SUM) || fail "the checksum file does not verify"
[ "$(grep -c "^adddevice rtspserver $server\$" "$settings")" = 1 ] || fail "the earlier run's file did not get one RTSP server"
grep -qx "set device $server port int 8554" "$settings" || fail "the added RTSP server not on 8554"

before=$(stat -c %Y.%s "$settings")
"$script" "$settings" 9000 >/dev/null
[ "$(stat -c %Y.%s "$settings")" = "$before" ] || fail "the same port rewrote the file"
# A web server saved on the privileged ports by an earlier run moves to 8080 and 8443.
printf 'adddevice httpserver 0a0b\nset device 0a0b port int 80\nset device 0a0b sslport int 443\n' >"$settings"
(cd "$folder/.vorelt" && sha1sum dvr.conf >.dvr.conf.SHA1SUM)
"$script" "$settings" 9000 >/dev/null
grep -qx "set device 0a0b port int 8080" "$settings" && grep -qx "set device 0a0b sslport int 8443" "$settings" ||
    fail "the web server did not move"
(cd "$folder/.vorelt" && sha1sum -c --status .dvr.conf.SHA1SUM) || fail "the checksum file does not verify"
echo "demo settings: ok"
