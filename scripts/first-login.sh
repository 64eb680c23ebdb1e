#!/usr/bin/env bash
# The run command's first login: first-login.sh SETTINGS_FILE LOGIN_FILE ADDRESS.
# When the settings file adds no user (the first start of a run home, or a home whose users are all
# gone), it gets the line "adduser admin PASSWORD" with a password of 20 letters and digits drawn from
# /dev/urandom; the first user the daemon adds is an administrator. The daemon replays the line at its
# start and writes the settings file back with the password in its scrambled form only; until then the
# file is readable by its owner only. The address (the web server's, ADDRESS), the user and the
# password are kept in LOGIN_FILE, readable by its owner only, and printed once, now. A settings file
# that adds a user already is left as it is, and only the place of the login file is printed.
set -euo pipefail
settings=$1
login_file=$2
address=$3
user="admin"

if [ -e "$settings" ] && grep -q "^adduser " "$settings"; then
    if [ -e "$login_file" ]; then
        echo "Log in at $address with the login kept in $login_file."
    fi
    exit 0
fi

# Letters and digits only: the password goes into settings lines and into login URLs as it is.
password=$(head -c 64 /dev/urandom | base64 -w0 | tr -dc 'A-Za-z0-9')
password=${password:0:20}
if [ "${#password}" -ne 20 ]; then
    echo "No password could be drawn from /dev/urandom" >&2
    exit 1
fi

umask 077
mkdir -p "$(dirname "$settings")" "$(dirname "$login_file")"
touch "$settings"
chmod 600 "$settings"
printf 'adduser %s %s\n' "$user" "$password" >>"$settings"
checksum="$(dirname "$settings")/.$(basename "$settings").SHA1SUM"
if [ -e "$checksum" ]; then
    (cd "$(dirname "$settings")" && sha1sum "$(basename "$settings")" >".$(basename "$settings").SHA1SUM")
fi
rm -f "$login_file"
printf 'address %s\nuser %s\npassword %s\n' "$address" "$user" "$password" >"$login_file"
chmod 600 "$login_file"

echo "First login, made for this run home and shown only now (kept, owner-only, in $login_file):"
echo "  address:  $address"
echo "  user:     $user"
echo "  password: $password"
