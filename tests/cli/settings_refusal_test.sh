#!/bin/sh
# Settings that cannot be honoured stop norvosms at start, naming the setting, with nothing sent.
# usage: settings_refusal_test.sh NORVOSMS_BINARY
set -eu
cli=$1
. "$(dirname "$0")/sandbox_session.sh"
fail() { echo "FAILED: $*"; cat "$work/out" "$work/err" 2>/dev/null; exit 1; }

post /reset ""
refused() {  # NAME VALUE: `ip` and `send` refuse at start
  for command in ip send; do
    status=0
    if [ "$command" = ip ]; then
      env "$1=$2" "$cli" ip >"$work/out" 2>"$work/err" || status=$?
    else
      env "$1=$2" "$cli" send --to 01011112222 --callback 0212345678 "text" >"$work/out" 2>"$work/err" || status=$?
    fi
    [ "$status" -eq 2 ] || fail "$command with $1='$2': exit status $status"
    grep -q "^norvosms $command: $1" "$work/err" || fail "$command with $1='$2': no refusal naming it"
  done
}
for value in 2s 0 -1 abc 1e9 99999999999999999999 "" " -1" +2 3601; do refused NORVOSMS_TIMEOUT "$value"; done
for value in 2s 0 -1 abc 1e9 99999999999999999999 "" " -1" +2 1023 1073741825; do
  refused NORVOSMS_MAX_ANSWER "$value"
done
port=${api_url##*:}
port=${port%%/*}
for url in "https://user:pass@127.0.0.1:$port/api_app" "https://127.0.0.1:$((port + 65536))/api_app" \
  "https://127.0.0.1:0/api_app" "https://127.0.0.1:-1/api_app" "https://127.0.0.1:/api_app" \
  "https://[::1]:$port/api_app"; do
  refused NORVOSMS_API_URL "$url"
done
[ -z "$(get /send/requests)" ] || fail "a message was sent"
grep -q "^accepted 0$" <<EOT || fail "a connection was made"
$(get /connections)
EOT
NORVOSMS_TIMEOUT=3600 NORVOSMS_MAX_ANSWER=1024 "$cli" ip >"$work/out" 2>"$work/err" || fail "bounds refused"
echo "settings refused at start"
