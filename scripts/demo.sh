#!/usr/bin/env bash
# Runs the console against a simulated printer fleet on loopback: 25 printers
# on the local segment (a few not Ready), 3 more behind a relay agent, traps
# pointed at the console's trap port. Usage: demo.sh <build_dir> <stage_dir>
set -euo pipefail
build=$(cd "$1" && pwd)
stage=$(cd "$2" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
sim="$build/bin/vantrel-sim"
[ -x "$sim" ] || { echo "demo: $sim is missing; build first" >&2; exit 1; }
[ -x "$stage/vantrel" ] || { echo "demo: $stage/vantrel is missing; run scripts/stage.sh first" >&2; exit 1; }

local_count=25
remote_count=3
total=$((local_count + remote_count))

work=$(mktemp -d)
sim_pid=""
ftp_pid=""
cleanup() {
  for pid in $sim_pid $ftp_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The console binds its trap port itself: find one that is free now.
free_udp_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
trap_port=$(free_udp_port)

# Printers 26 to 28 ignore the locate endpoint; only the relay agent reports them.
remote_list=""
for i in $(seq $((local_count + 1)) $total); do
  remote_list+="${remote_list:+,}127.0.1.$i"
done

"$sim" --count "$total" --remote "$remote_count" --first-address 127.0.1.1 --port 0 \
  --locate-address 127.0.0.1 --trap-target "127.0.0.1:$trap_port" --control-port 0 \
  --catalogue "$top/resources/sql/vantrel_seed.sql" \
  --tcp-sinks "$total" --raw-port 0 --lpd-port 0 --telnet-port 0 \
  --status 127.0.1.3=000004 --status 127.0.1.7=001000 --status 127.0.1.11=000100 \
  --status 127.0.1.16=000008 --status 127.0.1.22=010000 \
  --relay "127.0.0.1:0=$remote_list" > "$work/sim.out" 2> "$work/sim.err" &
sim_pid=$!

# Waits up to 10 s for a started helper to print its ready line.
# Usage: await_ready <pid> <pattern> <output file> <error file> <name>
await_ready() {
  for _ in $(seq 1 200); do
    grep -q "$2" "$3" 2>/dev/null && return 0
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  grep -q "$2" "$3" || { echo "demo: $5 did not start:" >&2; cat "$4" >&2; exit 1; }
}
await_ready "$sim_pid" '^ready control=' "$work/sim.out" "$work/sim.err" simulator

snmp_port=$(sed -n 's/^snmp=//p' "$work/sim.out")
locate=$(sed -n 's/^locate=//p' "$work/sim.out")
relay=$(sed -n 's/^relay=//p' "$work/sim.out" | head -1)
relay_port=${relay##*:}
control=$(sed -n 's/^ready control=//p' "$work/sim.out")
read -r raw_port lpd_port telnet_port < <(sed -n 's/^raw=\([0-9]*\) lpd=\([0-9]*\) telnet=\([0-9]*\)$/\1 \2 \3/p' "$work/sim.out")

# The printers' FTP servers (pyftpdlib) on their own addresses; printer 5
# refuses the logon, so a run shows up in tblUploadErrors.
ftp_password=$(/usr/bin/python3 -c 'import secrets, string; print("".join(secrets.choice(string.ascii_letters) for _ in range(15)))')
ftp_args=()
for i in $(seq 1 $total); do
  ftp_args+=(--address "127.0.1.$i")
done
mkdir -p "$work/ftp"
FTP_PASSWORD="$ftp_password" /usr/bin/python3 "$top/tools/support/ftp_server.py" --root "$work/ftp" \
  --user Tarveth "${ftp_args[@]}" --refuse 127.0.1.5 > "$work/ftp.out" 2> "$work/ftp.err" < /dev/null &
ftp_pid=$!
await_ready "$ftp_pid" '^ready ' "$work/ftp.out" "$work/ftp.err" "FTP servers"
ftp_port=$(sed -n 's/^ready //p' "$work/ftp.out")

# The console's settings: every port on the simulator, the locate endpoint
# standing in for the broadcast address.
settings="$stage/vantrel-demo.ini"
# It holds the FTP password: for this user only.
(umask 077; : > "$settings")
cat > "$settings" <<INI
[Network]
SnmpPort=$snmp_port
TrapPort=$trap_port
BroadcastAddress=${locate%%:*}
RawPort=$raw_port
LpdPort=$lpd_port
TelnetPort=$telnet_port
FtpPort=$ftp_port
[Upload]
FtpUser=Tarveth
FtpPassword=$ftp_password
INI

# The relay agent row, once.
sqlite3 "$stage/Vantrel.mdb" \
  "DELETE FROM tblRelayAgents WHERE Description = 'Demo relay agent';
   INSERT INTO tblRelayAgents (Byte1, Byte2, Byte3, Byte4, Port, Description)
   VALUES (127, 0, 0, 1, $relay_port, 'Demo relay agent');"

echo "demo: $total simulated printers (127.0.1.1-127.0.1.$total), SNMP port $snmp_port, locate $locate"
echo "demo: relay agent 127.0.0.1:$relay_port reports $remote_list; traps to 127.0.0.1:$trap_port"
echo "demo: FTP servers on the printers' addresses, port $ftp_port (127.0.1.5 refuses the logon); files land in $work/ftp"
echo "demo: simulator control port $control (e.g. 'trap 127.0.1.3 3', 'status 127.0.1.5 001000')"

export VANTREL_SETTINGS="$settings"
cd "$stage"
set +e
./vantrel
status=$?
set -e
exit $status
