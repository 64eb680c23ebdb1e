#!/usr/bin/env bash
# The run command's settings for its demo camera: demo-settings.sh SETTINGS_FILE PORT.
# Without the file it writes the first settings: one recording space "a" of 1 GiB and the demo camera
# (the loopback RTSP test source on PORT, Digest login demo/demo) as a generic RTSP camera with its
# audio. With the file (as the daemon saved it) it moves the demo camera to PORT when it names another
# port: the camera's line is changed in place and the checksum file written again with sha1sum, the way
# the README gives for changing settings by hand. Anything else in the file stays as it is.
set -euo pipefail
settings=$1
port=$2
camera=d0000000-0000-4000-8000-00000000de70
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
SETTINGS
elif grep -q "^set [a-z]* $camera rtsp_port int " "$settings" &&
    ! grep -q "^set [a-z]* $camera rtsp_port int $port\$" "$settings"; then
    sed -i "s/^\(set [a-z]* $camera rtsp_port int \).*/\1$port/" "$settings"
    (cd "$(dirname "$settings")" && sha1sum "$(basename "$settings")" >".$(basename "$settings").SHA1SUM")
    echo "Demo camera moved to port $port in $settings"
fi
