#!/usr/bin/env bash
# The server end to end on the loopback address against FreeRADIUS 3 run two
# ways, single-threaded (-t) and threaded (its stock thread pool), under the
# same load from radload, in one sitting: PAP and CHAP at windows 1, 16 and
# 64, and half wrong passwords at window 64, in interleaved runs (the side that
# goes first turns from run to run). Each request goes to a user drawn at
# random, so that no server gains from neighbouring users' rows lying together.
# Prints requests per second, CPU time per request (the server's utime+stime
# from /proc/PID/stat, which sums every thread of the process, those ended
# included), p50 and p99 latency and lost replies of ours beside each peer,
# with the ratios ours / peer. Our server logs every request; the peers log
# none and have no reject delay.
#
#   bench/load/compare.sh
#
# Settings, from the environment:
#   SERVER     what stands on our side: "program" (the staged program folder,
#              as ./run stages it) or "standin" (the engine behind the plain
#              UDP loop of the real-client tests)                  (program)
#   USERS      users per password method                            (10000)
#   REQUESTS   requests a run                                       (50000)
#   RUNS       interleaved runs a case                              (5)
#   BUILD_DIR  the Release build                                    (build-release)
#   RESULTS    also keep the raw results of every run in this file  (none)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
SERVER=${SERVER:-program}
USERS=${USERS:-10000}
REQUESTS=${REQUESTS:-50000}
RUNS=${RUNS:-5}
build=${BUILD_DIR:-build-release}
[[ $build = /* ]] || build=$root/$build

case $SERVER in
  program) server_target=program_folder ;;
  standin) server_target=engine_udp_server ;;
  *) echo "compare: SERVER is \"program\" or \"standin\"" >&2; exit 2 ;;
esac

# Packages, the build, then a network namespace of its own: the servers see
# no traffic but the load's, and the ports are theirs.
if [ -z "${COMPARE_IN_NAMESPACE:-}" ]; then
  cd "$root"
  source tools/packages.sh
  PROJECT_PACKAGES+=(freeradius)
  install_missing_packages
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target radload benchfolder "$server_target" >&2
  if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
    COMPARE_IN_NAMESPACE=1 exec unshare -n "$0" "$@"
  elif unshare -rn true 2>/dev/null; then
    COMPARE_IN_NAMESPACE=1 exec unshare -rn "$0" "$@"
  fi
  echo "compare: no network namespace to be had; running on this machine's loopback" >&2
else
  ip link set lo up
fi

secret=compare-secret
our_port=${OUR_PORT:-1645}
single_port=${PEER_PORT:-1812}
threaded_port=$((single_port + 2))
radload=$build/bench/load/radload
work=$(mktemp -d "${TMPDIR:-/tmp}/radius-compare.XXXXXX")
server_pids=()
cleanup() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

make_users() {  # prefix count
  awk -v prefix="$1" -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "%s%05d %s-pw-%05d\n", prefix, i, prefix, i }'
}
make_users pap "$USERS" > "$work/pap-users"
make_users chap "$USERS" > "$work/chap-users"

# Waits until a UDP port of 127.0.0.1 or of every address is bound, while pid runs.
wait_listening() {  # port pid what
  local hex
  hex=$(printf '%04X' "$1")
  for _ in $(seq 300); do
    kill -0 "$2" 2>/dev/null || { echo "compare: $3 ended before it listened" >&2; return 1; }
    awk -v port=":$hex" 'substr($2, length($2) - 4) == port { found = 1 } END { exit !found }' /proc/net/udp &&
      return 0
    sleep 0.1
  done
  echo "compare: $3 does not listen on port $1" >&2
  return 1
}

start_ours() {
  local folder=$work/server
  if [ "$SERVER" = standin ]; then
    "$build/bench/load/benchfolder" "$folder" --nas 127.0.0.1 "$secret" \
      --pap "$work/pap-users" --chap "$work/chap-users" >&2
    "$build/tests/server/engine_udp_server" "$folder" > "$work/ours.out" 2>&1 &
    our_pid=$!
    for _ in $(seq 300); do grep -q '^listening on' "$work/ours.out" && break; sleep 0.1; done
    our_port=$(awk '/^listening on/ { print $3 }' "$work/ours.out")
    [ -n "$our_port" ] || { cat "$work/ours.out" >&2; return 1; }
    our_name="the engine behind the plain UDP loop (stand-in)"
  else
    local program
    program=$("$root/tools/stage-folder.sh" "$build" "$folder" 2>/dev/null | tail -n 1)
    "$build/bench/load/benchfolder" "$folder" --nas 127.0.0.1 "$secret" \
      --pap "$work/pap-users" --chap "$work/chap-users" >&2
    printf '[UDP]\nUDPPort=%s\n[MISC]\nLocalLogging=1\n' "$our_port" > "$folder/Radius.ini"
    (cd "$folder" && QT_QPA_PLATFORM=offscreen QT_NO_GLIB=1 exec "$program" > "$work/ours.out" 2>&1) &
    our_pid=$!
    our_name="the program ($(basename "$program"))"
  fi
  server_pids+=("$our_pid")
  wait_listening "$our_port" "$our_pid" "our server"
}

# FreeRADIUS with a configuration of its own: one client, the files module
# holding the same users in the clear, PAP and CHAP, no reject delay, logging
# only to its log file and no request logged; the thread pool as it is
# installed (its stock sizes), used unless the peer runs single-threaded.
start_peer() {  # single|threaded port
  local raddb=$work/raddb-$1 port=$2 pid
  mkdir -p "$raddb/log" "$raddb/run"
  awk '{ printf "%s Cleartext-Password := \"%s\"\n", $1, $2 }' "$work/pap-users" "$work/chap-users" > "$raddb/users"
  cat > "$raddb/radiusd.conf" <<EOF
prefix = /usr
exec_prefix = /usr
sysconfdir = /etc
localstatedir = /var
sbindir = /usr/sbin
logdir = $raddb/log
raddbdir = $raddb
radacctdir = \${logdir}/radacct
name = freeradius
confdir = \${raddbdir}
modconfdir = \${confdir}/mods-config
certdir = \${confdir}/certs
cadir = \${confdir}/certs
run_dir = $raddb/run
db_dir = \${raddbdir}
libdir = /usr/lib/freeradius
pidfile = \${run_dir}/\${name}.pid
thread pool {
	start_servers = 5
	max_servers = 32
	min_spare_servers = 3
	max_spare_servers = 10
	max_requests_per_server = 0
	auto_limit_acct = no
}
max_request_time = 30
cleanup_delay = 5
max_requests = 65536
hostname_lookups = no
log {
	destination = files
	file = \${logdir}/radius.log
	auth = no
	auth_badpass = no
	auth_goodpass = no
}
security {
	allow_core_dumps = no
	max_attributes = 200
	reject_delay = 0
	status_server = no
}
client load {
	ipaddr = 127.0.0.1
	secret = $secret
}
modules {
	pap {
		normalise = yes
	}
	chap {
	}
	files {
		filename = \${confdir}/users
	}
}
server default {
	listen {
		type = auth
		ipaddr = 127.0.0.1
		port = $port
	}
	authorize {
		files
		chap
		pap
	}
	authenticate {
		Auth-Type PAP {
			pap
		}
		Auth-Type CHAP {
			chap
		}
	}
}
EOF
  local threads=()
  [ "$1" = single ] && threads=(-t)
  freeradius -f "${threads[@]}" -d "$raddb" > "$work/peer-$1.out" 2>&1 &
  pid=$!
  server_pids+=("$pid")
  wait_listening "$port" "$pid" "FreeRADIUS ($1)" ||
    { cat "$work/peer-$1.out" "$raddb/log/radius.log" >&2; return 1; }
  if [ "$1" = single ]; then single_pid=$pid; else threaded_pid=$pid; fi
  peer_name=$(freeradius -v 2>/dev/null | head -n 1 | sed 's/.*\(FreeRADIUS Version [0-9.]*\).*/\1/')
}

cpu_ticks() {  # pid: utime + stime, the fields after the command name
  sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

ticks_per_second=$(getconf CLK_TCK)

peak_memory() {  # pid
  awk '/^VmHWM:/ { printf "%.1f MB", $2 / 1024 }' "/proc/$1/status"
}

# One run against one server; appends "case side rate cpu_us p50 p99 lost unexpected" to the results.
run_once() {  # case side pid port method window wrong seed
  local before after output result
  before=$(cpu_ticks "$3")
  output=$("$radload" --server "127.0.0.1:$4" --secret "$secret" --users "$work/$5-users" --method "$5" \
           --window "$6" --requests "$REQUESTS" --wrong "$7" --seed "$8" --order random)
  after=$(cpu_ticks "$3")
  result=$(grep '^RESULT' <<< "$output")
  awk -v c="$1" -v side="$2" -v ticks=$((after - before)) -v hz="$ticks_per_second" -v line="$result" 'BEGIN {
    n = split(line, fields, " ")
    for (i = 2; i <= n; i++) { split(fields[i], kv, "="); v[kv[1]] = kv[2] }
    cpu = v["replies"] > 0 ? ticks / hz * 1e6 / v["replies"] : 0
    printf "%s %s %s %.1f %s %s %s %s\n", c, side, v["rate"], cpu, v["p50_us"], v["p99_us"], v["lost"], v["unexpected"]
  }' >> "$work/results"
}

start_ours
start_peer single "$single_port"
start_peer threaded "$threaded_port"

cases=("PAP window 1|pap|1|0" "PAP window 16|pap|16|0" "PAP window 64|pap|64|0"
       "CHAP window 1|chap|1|0" "CHAP window 16|chap|16|0" "CHAP window 64|chap|64|0"
       "PAP window 64, half wrong|pap|64|0.5" "CHAP window 64, half wrong|chap|64|0.5")

# A short warm-up of each server, not counted.
for method in pap chap; do
  for target in "$our_port" "$single_port" "$threaded_port"; do
    "$radload" --server "127.0.0.1:$target" --secret "$secret" --users "$work/$method-users" --method "$method" \
      --window 16 --requests 2000 --order random > /dev/null
  done
done

: > "$work/results"
for index in "${!cases[@]}"; do
  IFS='|' read -r title method window wrong <<< "${cases[$index]}"
  echo "compare: $title ($RUNS runs of $REQUESTS requests each side)" >&2
  for run in $(seq "$RUNS"); do
    # Interleaved, the side that goes first turning from run to run.
    case $((run % 3)) in
      1) sides="ours single threaded" ;;
      2) sides="single threaded ours" ;;
      0) sides="threaded ours single" ;;
    esac
    for side in $sides; do
      case $side in
        ours) run_once "$index" ours "$our_pid" "$our_port" "$method" "$window" "$wrong" "$run" ;;
        single) run_once "$index" single "$single_pid" "$single_port" "$method" "$window" "$wrong" "$run" ;;
        threaded) run_once "$index" threaded "$threaded_pid" "$threaded_port" "$method" "$window" "$wrong" "$run" ;;
      esac
    done
  done
done
[ -z "${RESULTS:-}" ] || cp "$work/results" "$RESULTS"

median() {  # column case side
  awk -v col="$1" -v c="$2" -v side="$3" '$1 == c && $2 == side { print $col }' "$work/results" | sort -g |
    awk '{ a[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
total() {  # column case side
  awk -v col="$1" -v c="$2" -v side="$3" '$1 == c && $2 == side { s += $col } END { print s + 0 }' "$work/results"
}

table() {  # peer title
  echo
  echo "Ours against the $2:"
  echo
  echo "| case | req/s ours / peer | ratio | CPU µs/req ours / peer | ratio | p50 µs ours / peer | p99 µs ours / peer | ratio | lost ours / peer |"
  echo "|---|---|---|---|---|---|---|---|---|"
  for index in "${!cases[@]}"; do
    IFS='|' read -r title _ <<< "${cases[$index]}"
    awk -v title="$title" \
        -v ro="$(median 3 "$index" ours)" -v rp="$(median 3 "$index" "$1")" \
        -v co="$(median 4 "$index" ours)" -v cp="$(median 4 "$index" "$1")" \
        -v p50o="$(median 5 "$index" ours)" -v p50p="$(median 5 "$index" "$1")" \
        -v p99o="$(median 6 "$index" ours)" -v p99p="$(median 6 "$index" "$1")" \
        -v lo="$(total 7 "$index" ours)" -v lp="$(total 7 "$index" "$1")" 'BEGIN {
      printf "| %s | %.0f / %.0f | %.2f | %.1f / %.1f | %.2f | %.0f / %.0f | %.0f / %.0f | %.2f | %d / %d |\n",
        title, ro, rp, (rp > 0 ? ro / rp : 0), co, cp, (cp > 0 ? co / cp : 0), p50o, p50p, p99o, p99p,
        (p99p > 0 ? p99o / p99p : 0), lo, lp
    }'
  done
}

echo
echo "ours: $our_name; peer: $peer_name, single-threaded (-f -t) and threaded (-f, stock thread pool),"
echo "reject_delay 0, logging no request. $USERS users per method drawn at random, local logging on,"
echo "$REQUESTS requests a run, $RUNS interleaved runs a case; medians of the runs, lost replies summed"
echo "over them. CPU counts every thread of a server. Ratios are ours / peer."
table single "single-threaded peer"
table threaded "threaded peer"
unexpected=0
for index in "${!cases[@]}"; do
  for side in ours single threaded; do
    unexpected=$((unexpected + $(total 8 "$index" "$side")))
  done
done
echo
echo "Peak memory (VmHWM): ours $(peak_memory "$our_pid"), single-threaded peer $(peak_memory "$single_pid"),"
echo "threaded peer $(peak_memory "$threaded_pid")."
if [ "$unexpected" -ne 0 ]; then
  echo
  echo "compare: $unexpected replies were not the expected accept or reject (see radload's \"unexpected\")" >&2
fi
