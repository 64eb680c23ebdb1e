#!/usr/bin/env bash
# Installs what building, testing and running the recorder need on a Debian 12 machine: packages,
# the en_US.UTF-8 and fi_FI.UTF-8 locales, and the unprivileged user "vorelt" that tests run the
# daemon as. Safe to run again; quick when everything is already there.
set -euo pipefail

packages=(
    # toolchain
    g++ cmake ninja-build lld ccache pkg-config python3 git
    # the fuzz preset: clang with its fuzzer and sanitizer run-times
    clang-14 libfuzzer-14-dev libclang-rt-14-dev
    # libraries
    libwxgtk3.2-dev wx3.2-headers
    libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
    libcurl4-openssl-dev libbotan-2-dev libsqlite3-dev sqlite3
    libxml2-dev libxslt1-dev libxml2-utils zlib1g-dev libjpeg62-turbo-dev libturbojpeg0-dev libfreetype-dev
    libmodbus-dev libjsoncpp-dev libboost-dev libkissfft-dev libqrcodegencpp-dev libunittest++-dev
    # the fonts of the text overlays, installed under the built-in font names
    fonts-dejavu-core fonts-roboto
    # run time and tests (ffmpeg and ffprobe: the decode benchmark's baseline, and reading written clips)
    ffmpeg
    locales tzdata coreutils util-linux passwd procps
    # the tests' own namespaces (scripts/own-namespaces.sh) bring their loopback up, and the
    # multicast tests route through it
    iproute2
    # the crash loop kills the daemon at chosen renames
    strace
    # the recording benchmark's profile that splits the daemon's CPU into decoding and the rest
    linux-perf
    # the heap profile of the recording benchmark's daemon (bench/heaptrack-daemon.sh)
    heaptrack
    # the local RTSP source of the RTSP client's interop tests, run by Debian's python3: the RTSP
    # server library, test sources, H.264 (x264), MPEG-4 (libav) and JPEG encoders, RTP payloaders
    python3-gi gir1.2-gstreamer-1.0 gir1.2-gst-rtsp-server-1.0
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
    gstreamer1.0-libav
    # the serial server of the serial line tests: a pseudo terminal bridged to TCP on loopback
    socat
    # the WebSocket peer of the web transport's tests, run by Debian's python3
    python3-websockets
    # the SMTP server that takes the mail tests' outgoing mail, run by Debian's python3
    python3-aiosmtpd
    # the Modbus TCP unit of the Modbus device's tests, run by Debian's python3
    python3-pymodbus
    # the clip export: Roboto Bold of its date stamp, and the MPEG-4 encoder and scaler it writes
    # clips with (ffprobe and ffmpeg read them back in its tests)
    fonts-roboto-unhinted libavcodec59 libswscale6
    # the web server's benchmark: the load generator and the reference server
    wrk nginx-light
    # the settings editors' benchmark: the stylesheet processor its page is measured beside
    xsltproc
    # the browser of the web tests (driven by playwright-core from the npm registry, below)
    chromium chromium-driver
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Locales: the tests and the built-in checks run under both.
need_locales=0
for locale_name in en_US.utf8 fi_FI.utf8; do
    if ! locale -a 2>/dev/null | grep -qx "$locale_name"; then
        need_locales=1
    fi
done
if [ "$need_locales" -eq 1 ]; then
    for entry in "en_US.UTF-8 UTF-8" "fi_FI.UTF-8 UTF-8"; do
        if ! grep -qx "$entry" /etc/locale.gen 2>/dev/null; then
            if grep -qx "# $entry" /etc/locale.gen 2>/dev/null; then
                "${sudo_cmd[@]}" sed -i "s/^# $entry\$/$entry/" /etc/locale.gen
            else
                echo "$entry" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
            fi
        fi
    done
    "${sudo_cmd[@]}" locale-gen
fi

# The daemon refuses to run as root: tests start it as this user.
if ! id vorelt >/dev/null 2>&1; then
    "${sudo_cmd[@]}" useradd --system --user-group --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin vorelt
fi

# The browser tests' driver, playwright-core, and the ONVIF client of the ONVIF device's tests, onvif,
# at the versions tests/browser/package.json pins, from the npm registry with the machine's npm, into
# tests/browser/node_modules (not tracked).
browser_dir="$(cd "$(dirname "$0")/.." && pwd)/tests/browser"
for package in playwright-core onvif; do
    wanted=$(sed -n "s/.*\"$package\": \"\([0-9.]*\)\".*/\1/p" "$browser_dir/package.json")
    installed=$(sed -n 's/^  "version": "\([0-9.]*\)".*/\1/p' "$browser_dir/node_modules/$package/package.json" 2>/dev/null || true)
    if [ "$installed" != "$wanted" ]; then
        echo "installing $package $wanted"
        (cd "$browser_dir" && npm install --no-audit --no-fund --no-package-lock --loglevel=error)
        break
    fi
done
