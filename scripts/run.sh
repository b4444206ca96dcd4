#!/usr/bin/env bash
# Installs what is missing, builds the client (Release) and starts it in its window.
#   scripts/run.sh [client arguments...]           the client, with the settings of this user
#   scripts/run.sh --local [client arguments...]   also a private IRC server on a free loopback port,
#                                                  the client connected to it with #quillon joined
#                                                  and settings of its own (build/local-home); the
#                                                  server ends when the client does
# Without a display, run it under a virtual one: xvfb-run -a bash scripts/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
local_server=0
if [ "${1:-}" = "--local" ]; then
  local_server=1
  shift
fi

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target quillon -j "$jobs"
client="$root/build/release/src/quillon"

if [ "$local_server" -eq 0 ]; then
  exec "$client" "$@"
fi

# A port nobody listens on.
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=16667
while port_in_use "$port"; do
  port=$((port + 1))
done

server_dir=$(mktemp -d /tmp/quillon-local-ircd-XXXXXX)
# The server drops its privileges to "nobody" when started as root; it must still read here.
chmod 755 "$server_dir"
cat >"$server_dir/ngircd.conf" <<CONF
[Global]
Name = irc.local
Info = Quillon's private server
AdminInfo1 = Quillon
AdminInfo2 = loopback
AdminEMail = nobody@quillon.invalid
Listen = 127.0.0.1
Ports = $port
MotdPhrase = "A private server on this machine: only you and your own clients are here."
[Options]
PAM = no
DNS = no
Ident = no
CONF

/usr/sbin/ngircd -n -f "$server_dir/ngircd.conf" >"$server_dir/ngircd.log" 2>&1 &
server_pid=$!
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  rm -rf "$server_dir"
}
trap stop_server EXIT

for _ in $(seq 1 200); do
  if port_in_use "$port"; then
    break
  fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "The IRC server did not start:" >&2
    cat "$server_dir/ngircd.log" >&2
    exit 1
  fi
  sleep 0.025
done

nick=$(id -un 2>/dev/null | tr -cd 'A-Za-z0-9_-' | cut -c1-16)
[ -n "$nick" ] && [ "$nick" != "root" ] || nick=guest
mkdir -p "$root/build/local-home"
echo "A private IRC server listens on 127.0.0.1:$port; the client joins #quillon there as $nick."
QUILLON_HOME="$root/build/local-home" "$client" --server "127.0.0.1:$port" --nick "$nick" --join "#quillon" "$@"
