#!/usr/bin/env bash
# The run command's settings for its demo camera: demo-settings.sh SETTINGS_FILE PORT [RTSP_PORT].
# Without the file it writes the first settings: one recording space "a" of 1 GiB, the demo camera
# (the loopback RTSP test source on PORT, Digest login demo/demo) as a generic RTSP camera with its
# audio, and the recorder's RTSP server on RTSP_PORT (8554 when not given), which asks for the logins
# of the recorder's users. With the file (as the daemon saved it) it moves the demo camera to PORT
# when it names another port: the camera's line is changed in place and the checksum file written
# again with sha1sum, the way the README gives for changing settings by hand. The web server listens
# on 8080 (HTTP) and 8443 (HTTPS), ports the unprivileged daemon may bind; a web server still on 80
# and 443 from an earlier run is moved there the same way, and a file of an earlier run without an
# RTSP server gets one. Anything else in the file stays as it is.
set -euo pipefail
settings=$1
port=$2
rtsp_port=${3:-8554}
camera=d0000000-0000-4000-8000-00000000de70
web=d0000000-0000-4000-8000-00000000de80
rtsp_server=d0000000-0000-4000-8000-00000000de90
rtsp_server_lines() {
    printf 'adddevice rtspserver %s\nset device %s port int %s\n' "$rtsp_server" "$rtsp_server" "$rtsp_port"
}
rewrite_checksum() {
    (cd "$(dirname "$settings")" && sha1sum "$(basename "$settings")" >".$(basename "$settings").SHA1SUM")
}
if [ ! -e "$settings" ]; then
    mkdir -p "$(dirname "$settings")"
    cat >"$settings" <<SETTINGS
set global global usenewrecordingspacesettings int 1
set global global recordingspaceid0 string a
set global global recordingspacesize0 int 1
set global global recordingspaceisdb0 int 1
adddevice rtsp $camera
set device $camera name string Demo camera
set device $camera host string 127.0.0.1
set device $camera rtsp_port int $port
set device $camera rtsp_path string h264
set device $camera user string demo
set device $camera password string demo
set device $camera transprot int 0
set device $camera setupaudio int 1
set device $camera hassuccessfullyreceivedaframeinthepast int 1
adddevice httpserver $web
set device $web protocols int 3
set device $web port int 8080
set device $web sslport int 8443
SETTINGS
    rtsp_server_lines >>"$settings"
elif grep -q "^set [a-z]* $camera rtsp_port int " "$settings" &&
    ! grep -q "^set [a-z]* $camera rtsp_port int $port\$" "$settings"; then
    sed -i "s/^\(set [a-z]* $camera rtsp_port int \).*/\1$port/" "$settings"
    rewrite_checksum
    echo "Demo camera moved to port $port in $settings"
fi
# A web server that an earlier run left on the privileged ports moves to 8080 and 8443.
if [ -e "$settings" ]; then
    server=$(sed -n 's/^adddevice httpserver \([0-9a-f-]*\)$/\1/p' "$settings" | head -n1)
    if [ -n "$server" ] && grep -Eq "^set [a-z]* $server (port int 80|sslport int 443)\$" "$settings"; then
        sed -i -e "s/^\(set [a-z]* $server port int \)80\$/\18080/" \
            -e "s/^\(set [a-z]* $server sslport int \)443\$/\18443/" "$settings"
        rewrite_checksum
        echo "Web server moved to ports 8080 and 8443 in $settings"
    fi
fi
# An earlier run's file without an RTSP server gets the one of the first settings.
if [ -e "$settings" ] && ! grep -q "^adddevice rtspserver " "$settings"; then
    rtsp_server_lines >>"$settings"
    rewrite_checksum
    echo "RTSP server added on port $rtsp_port in $settings"
fi
