#!/usr/bin/env bash
# The run command's first login: a settings file without a user gets "adduser admin" with a random
# password of 20 letters and digits, kept with the address in an owner-only login file and printed
# once; both files are owner-only; the checksum file of a saved settings file is written again; a
# settings file with a user is left as it is, and a second run prints only where the login is.
set -euo pipefail
script=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
settings=$folder/.vorelt/dvr.conf
login=$folder/first-login.txt
fail() { echo "FAILED: $*" >&2; exit 1; }

printed=$("$script" "$settings" "$login" http://127.0.0.1:8080/)
password=$(sed -n 's/^password \(.*\)$/\1/p' "$login")
[[ "$password" =~ ^[A-Za-z0-9]{20}$ ]] || fail "the password is not 20 letters and digits: $password"
grep -qx "adduser admin $password" "$settings" || fail "the settings file does not add the administrator"
grep -qx "user admin" "$login" && grep -qx "address http://127.0.0.1:8080/" "$login" || fail "the login file lacks the login"
[ "$(stat -c %a "$login")" = 600 ] && [ "$(stat -c %a "$settings")" = 600 ] || fail "the files are not owner-only"
[[ "$printed" == *"password: $password"* ]] || fail "the password was not printed"

# Later runs: the user exists, nothing changes and no password is printed.
before=$(stat -c %Y.%s "$settings")
again=$("$script" "$settings" "$login" http://127.0.0.1:8080/)
[ "$(stat -c %Y.%s "$settings")" = "$before" ] || fail "a second run changed the settings"
[[ "$again" == *"$login"* && "$again" != *"$password"* ]] || fail "a second run printed: $again"
other=$(mktemp -u)
"$script" "$settings" "$other" http://127.0.0.1:8080/ >/dev/null
[ ! -e "$other" ] || fail "a settings file with a user got a new login"

# A saved file without users (all removed) gets one, and its checksum file is written again.
printf 'set global global recordername string Kept\n' >"$settings"
(cd "$folder/.vorelt" && sha1sum dvr.conf >.dvr.conf.SHA1SUM)
"$script" "$settings" "$login" http://127.0.0.1:8080/ >/dev/null
second=$(sed -n 's/^password \(.*\)$/\1/p' "$login")
[ "$second" != "$password" ] || fail "the same password twice"
grep -qx "adduser admin $second" "$settings" && grep -qx "set global global recordername string Kept" "$settings" ||
    fail "the saved file did not get the administrator beside its lines"
(cd "$folder/.vorelt" && sha1sum -c --status .dvr.conf.SHA1SUM) || fail "the checksum file does not verify"
echo "first login: ok"
