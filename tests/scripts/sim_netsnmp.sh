#!/usr/bin/env bash
# net-snmp's own tools against the printer simulator: snmpget, snmpset,
# snmpgetnext and snmpwalk (v1, numeric OIDs) on loopback, and snmptrapd
# receiving the simulator's traps.
set -euo pipefail
build=$1
source=$2
sim="$build/bin/vantrel-sim"
work=$(mktemp -d)
export SNMP_PERSISTENT_DIR="$work/snmp"
mkdir -p "$SNMP_PERSISTENT_DIR"

sim_pid=""
trapd_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
  [ -n "$trapd_pid" ] && kill "$trapd_pid" 2>/dev/null && wait "$trapd_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
expect_contains() { # <text> <needle> <what>
  case "$1" in *"$2"*) ;; *) fail "$3: expected '$2' in: $1" ;; esac
}

# Waits up to 10 s until `file` holds a line matching `pattern`.
wait_for_line() {
  local file=$1 pattern=$2 i
  for i in $(seq 1 200); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

free_udp_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# A trap receiver first, so the fleet can point at it.
trap_port=""
for attempt in 1 2 3 4 5; do
  trap_port=$(free_udp_port)
  echo "disableAuthorization yes" > "$work/snmptrapd.conf"
  snmptrapd -f -C -c "$work/snmptrapd.conf" -m '' -Lf "$work/traps.log" -On \
    -F 'TRAP agent=%a enterprise=%N generic=%w specific=%q community=%P vars=%v\n' \
    "udp:127.0.0.1:$trap_port" > "$work/trapd.out" 2>&1 &
  trapd_pid=$!
  if wait_for_line "$work/traps.log" "NET-SNMP version"; then break; fi
  kill "$trapd_pid" 2>/dev/null; wait "$trapd_pid" 2>/dev/null || true
  trapd_pid=""
done
[ -n "$trapd_pid" ] || fail "snmptrapd did not start: $(cat "$work/trapd.out" "$work/traps.log" 2>/dev/null)"

"$sim" --count 5 --first-address 127.0.1.1 --port 0 --control-port 0 \
  --trap-target "127.0.0.1:$trap_port" --catalogue "$source/resources/sql/vantrel_seed.sql" \
  --status 127.0.1.3=001000 --relay 'split@127.0.0.1:0=127.0.1.4,!Segment\, north down' \
  > "$work/sim.out" 2> "$work/sim.err" &
sim_pid=$!
wait_for_line "$work/sim.out" '^ready control=' || fail "simulator not ready: $(cat "$work/sim.err")"
control=$(sed -n 's/^ready control=//p' "$work/sim.out")
port=$(sed -n 's/^snmp=//p' "$work/sim.out")

ctl() {
  local line answer=""
  exec 3<>"/dev/tcp/127.0.0.1/$control"
  printf '%s\n' "$*" >&3
  while IFS= read -r -t 20 line <&3; do
    answer+="$line"$'\n'
    case "$line" in ok|error*) break ;; esac
  done
  exec 3<&-
  printf '%s' "$answer"
}

get() { snmpget -v1 -r 0 -t 3 -On -c "$@"; }
A=127.0.1.2

# Identity and status, read with the read community.
out=$(get public "$A:$port" .1.3.6.1.2.1.1.1.0 .1.3.6.1.2.1.1.2.0 .1.3.6.1.2.1.1.5.0)
expect_contains "$out" '.1.3.6.1.2.1.1.1.0 = STRING: "TX300, TT, 1.07, S0000002"' "sysDescr"
expect_contains "$out" '.1.3.6.1.2.1.1.2.0 = OID: .1.3.6.1.4.1.5927.1.1' "sysObjectID"
expect_contains "$out" '.1.3.6.1.2.1.1.5.0 = STRING: "PRN-00002"' "sysName"
out=$(get public "127.0.1.3:$port" .1.3.6.1.4.1.5927.2.1.1.0)
expect_contains "$out" 'Hex-STRING: 00 10 00' "status octets"

# Set with the write community, read it back (also with the write community).
out=$(snmpset -v1 -r 0 -t 3 -On -c private "$A:$port" .1.3.6.1.4.1.5927.2.3.1.2.0 i -17 .1.3.6.1.2.1.1.6.0 s "Dock 7")
expect_contains "$out" 'INTEGER: -17' "set answer"
out=$(get private "$A:$port" .1.3.6.1.4.1.5927.2.3.1.2.0 .1.3.6.1.2.1.1.6.0)
expect_contains "$out" '.1.3.6.1.4.1.5927.2.3.1.2.0 = INTEGER: -17' "darkness read back"
expect_contains "$out" '.1.3.6.1.2.1.1.6.0 = STRING: "Dock 7"' "location read back"
expect_contains "$(ctl get $A .1.3.6.1.2.1.1.6.0)" "4 Dock 7" "control sees the set"

# Errors as these printers give them.
if out=$(get wrong "$A:$port" .1.3.6.1.2.1.1.1.0 2>&1); then fail "wrong community answered: $out"; fi
expect_contains "$out" "genError" "wrong community"
if out=$(snmpset -v1 -r 0 -t 3 -On -c public "$A:$port" .1.3.6.1.2.1.1.6.0 s x 2>&1); then fail "read community wrote"; fi
expect_contains "$out" "genError" "set with the read community"
if out=$(snmpset -v1 -r 0 -t 3 -On -c private "$A:$port" .1.3.6.1.4.1.5927.2.3.1.2.0 s 5 2>&1); then fail "wrong type stored"; fi
expect_contains "$out" "badValue" "wrong type"
expect_contains "$out" "Failed object: .1.3.6.1.4.1.5927.2.3.1.2.0" "wrong type index"
if out=$(get public "$A:$port" .1.3.6.1.2.1.1.5.0 .1.3.6.1.4.1.5927.9.9.9.0 2>&1); then fail "unknown object answered"; fi
expect_contains "$out" "noSuchName" "unknown object"
expect_contains "$out" "Failed object: .1.3.6.1.4.1.5927.9.9.9.0" "unknown object index"

# GetNext and a walk that ends: the whole agent, in order, once.
out=$(snmpgetnext -v1 -r 0 -t 3 -On -c public "$A:$port" .1.3.6.1.2.1.1.6.0)
expect_contains "$out" ".1.3.6.1.4.1.5927." "getnext leaves the system group"
objects=$(ctl objects | head -1)
timeout 60 snmpwalk -v1 -r 0 -t 3 -On -c public "$A:$port" .1 > "$work/walk.txt" || fail "walk did not end cleanly"
grep '^\.1\.' "$work/walk.txt" | cut -d' ' -f1 > "$work/walk.oids"
walked=$(wc -l < "$work/walk.oids")
[ "$walked" -eq "$objects" ] || fail "walk gave $walked objects, the printer has $objects"
sort -t. -k1,1n -k2,2n -k3,3n -k4,4n -k5,5n -k6,6n -k7,7n -k8,8n -k9,9n -k10,10n -k11,11n -k12,12n -k13,13n \
  "$work/walk.oids" | diff -q - "$work/walk.oids" > /dev/null || fail "walk out of order"
[ "$(sort -u "$work/walk.oids" | wc -l)" -eq "$walked" ] || fail "walk repeated an object"
timeout 60 snmpwalk -v1 -r 0 -t 3 -On -c public "$A:$port" .1.3.6.1.4.1.5927 > "$work/maker.txt" || fail "maker walk"
grep -q '^.1.3.6.1.4.1.5927.2.1.1.0 = Hex-STRING: 00 00 01' "$work/maker.txt" || fail "maker walk lacks the status"
grep -q '^.1.3.6.1.2' "$work/maker.txt" && fail "maker walk left the maker tree"

# Traps as net-snmp reads them: a restart after a save, and one from the control port.
out=$(snmpset -v1 -r 0 -t 3 -On -c private "$A:$port" .1.3.6.1.4.1.5927.2.3.1.31.0 i 1 .1.3.6.1.4.1.5927.2.2.1.0 i 1)
expect_contains "$out" ".1.3.6.1.4.1.5927.2.2.1.0 = INTEGER: 1" "restart set"
wait_for_line "$work/traps.log" "agent=$A enterprise=.1.3.6.1.4.1.5927 generic=6 specific=\.\?0 " \
  || fail "no cold-start trap: $(cat "$work/traps.log")"
expect_contains "$(ctl trap 127.0.1.4 8)" "ok" "trap command"
wait_for_line "$work/traps.log" "agent=127.0.1.4 enterprise=.1.3.6.1.4.1.5927 generic=6 specific=\.\?8 " \
  || fail "no ribbon-out trap: $(cat "$work/traps.log")"
grep "agent=127.0.1.4" "$work/traps.log" | grep -q "community public" || fail "trap community: $(cat "$work/traps.log")"
grep "agent=127.0.1.4" "$work/traps.log" | grep -q 'Ribbon Out' || fail "trap text: $(cat "$work/traps.log")"
expect_contains "$(ctl saves $A)" "saves=1 restarts=1" "save and restart counted"

# The record shows what net-snmp sent.
rec=$(ctl record $A)
expect_contains "$rec" "set community=private" "record of the set"
expect_contains "$rec" " 1.3.6.1.4.1.5927.2.3.1.2.0=2:-17 1.3.6.1.2.1.1.6.0=4:Dock%207" "recorded bindings"

# The relay agent from the command line: frames split across segments, an
# escaped comma inside the error text.
relay=$(sed -n 's/^relay=//p' "$work/sim.out")
frames=$(/usr/bin/python3 - "${relay##*:}" <<'PY'
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
s.sendall(b"\xf2public\xf3")
data, reads = b"", 0
while data.count(b"\xf3") < 2:
    chunk = s.recv(100)
    if not chunk:
        break
    data += chunk
    reads += 1
print(repr(data), reads)
PY
)
expect_contains "$frames" "b'\\xf1127.0.1.4\\xf3\\xf0Segment, north down\\xf3'" "relay frames"
[ "${frames##* }" -ge 3 ] || fail "relay frames came in ${frames##* } reads, expected them split"
expect_contains "$(ctl relays)" "connections=1 requests=public" "relay record"

expect_contains "$(ctl quit)" "ok" "quit"
wait "$sim_pid" || fail "simulator exit status $?"
sim_pid=""
echo "sim_netsnmp: all checks passed"
