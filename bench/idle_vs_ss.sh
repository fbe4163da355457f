#!/usr/bin/env bash
# Measures what an idle qrv5 costs on a real desktop between its refreshes, against the floor of
# polling `ss -tan` at the same interval, in the same run.
# Usage: bench/idle_vs_ss.sh <build dir> [rounds (default 3)] [seconds per measurement (60)]
#        [connections (50)]
#
# Everything runs in a private network namespace (unshare), so the list holds the connections
# connfarm opens there (two rows each) and nothing of the machine's: a desktop of its own (Xvfb,
# openbox, a private D-Bus, dunst, trayer, as tests/support/X11Desktop.h starts them), connfarm, and
# qrv5 with the default refresh (every 10 s) and fresh settings in temporary folders (no splash, no
# tips window). Each round measures qrv5 without the view bar, qrv5 with it (each a fresh start,
# measured after a warm-up of 25 s) and the floor: a loop that runs `ss -tan` every 10 s over the
# same time. Prints each round, then the medians: the share of one core each used (the processor
# time of all of qrv5's threads from /proc/<pid>/task/*/schedstat, of the loop's children from its
# shell's `times`, over the wall time), qrv5's wake-ups a second (the times its threads were put on
# a processor) and the ratios to the floor.
set -euo pipefail

build=${1:?usage: idle_vs_ss.sh <build dir> [rounds] [seconds] [connections]}
rounds=${2:-3}
seconds=${3:-60}
conns=${4:-50}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
farm=${CONNFARM:-$here/../../shared/tools/connfarm}
farm=$(cd "$(dirname "$farm")" && pwd)/$(basename "$farm")
qrv5="$build/app/qrv5"
[ -x "$qrv5" ] || { echo "no $qrv5: build qrv5 first" >&2; exit 1; }
for tool in Xvfb openbox dbus-daemon dunst trayer xprop ss unshare ip; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

if [ "${QRV_IDLE_INSIDE:-}" != 1 ]; then
    options=(--net)
    [ "$(id -u)" = 0 ] || options+=(--map-root-user)
    exec env QRV_IDLE_INSIDE=1 unshare "${options[@]}" bash "$0" "$build" "$rounds" "$seconds" "$conns"
fi
ip link set lo up

tmp=$(mktemp -d)
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    for p in "${pids[@]}"; do
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

# Waits (at most 20 s) until a command succeeds.
wait_for() {
    local i
    for i in $(seq 200); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    echo "timed out waiting for: $*" >&2
    return 1
}
non_empty() { [ -s "$1" ]; }

# The desktop.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
wait_for non_empty "$tmp/display"
export DISPLAY=:$(head -n 1 "$tmp/display")
openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
cat >"$tmp/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$tmp</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
EOF
dbus-daemon --config-file="$tmp/bus.conf" --nofork --nopidfile --print-address=3 3>"$tmp/bus" 2>/dev/null &
pids+=($!)
wait_for non_empty "$tmp/bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$tmp/bus")
printf '[global]\nmarkup = full\n' >"$tmp/dunstrc"
dunst -config "$tmp/dunstrc" >"$tmp/dunst.log" 2>&1 &
pids+=($!)
wait_for dunstctl is-paused
trayer --edge top --align right --widthtype request --height 32 --SetDockType true >/dev/null 2>&1 &
pids+=($!)
wait_for sh -c 'xprop -root _NET_CLIENT_LIST | grep -q "window id"'
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# The connections.
"$farm" --conns "$conns" --ready "$tmp/ready" >/dev/null 2>&1 &
pids+=($!)
wait_for non_empty "$tmp/ready"
rows=$(($(ss -tan state established | wc -l) - 1))

# Processor time (ns) and times put on a processor of all threads of a process, from the
# scheduler's statistics of each thread (/proc/<pid>/task/<tid>/schedstat: run time, wait time,
# time slices); a thread that ended meanwhile is not counted.
sched() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1; r += $3 } END { printf "%.0f %.0f\n", t, r }'; }
# The same per thread: "<tid> <run time> <time slices> <name>" lines.
threads() {
    local task
    for task in /proc/"$1"/task/*; do
        printf '%s %s %s\n' "${task##*/}" "$(cut -d' ' -f1,3 "$task/schedstat" 2>/dev/null)" \
            "$(tr ' ' _ <"$task/comm" 2>/dev/null)"
    done
}

# qrv5 on fresh settings; vbEnabled 0 or 1. Prints "<percent of a core> <wake-ups a second>".
measure_qrv5() {
    local viewbar=$1 home=$tmp/home$1 config=$tmp/config$1
    mkdir -p "$home" "$config"
    cat >"$config/current-user.hive" <<EOF
QRV-HIVE 1
K
K SOFTWARE
K SOFTWARE Quorvel%20Professional%205
K SOFTWARE Quorvel%20Professional%205 Settings
S showSplash 0
S showTips 0
K SOFTWARE Quorvel%20Professional%205 Viewbar
S vbEnabled $viewbar
EOF
    chmod 600 "$config/current-user.hive"
    QRV_HOME=$home QRV_CONFIG=$config XDG_RUNTIME_DIR=$tmp "$qrv5" >"$tmp/qrv5-$viewbar.log" 2>&1 &
    local pid=$!
    pids+=($pid)
    sleep 25
    local t0 r0 t1 r1
    read -r t0 r0 <<<"$(sched "$pid")"
    threads "$pid" >"$tmp/threads0"
    sleep "$seconds"
    read -r t1 r1 <<<"$(sched "$pid")"
    threads "$pid" >"$tmp/threads1"
    # What each thread took, on standard error: where the wake-ups come from.
    awk -v s="$seconds" -v bar="$viewbar" 'NR == FNR { t[$1] = $2; r[$1] = $3; next }
        ($1 in t) { printf "# view bar %s, thread %s: %.3f %% of a core, %.1f wake-ups/s\n", bar, $4,
            100 * ($2 - t[$1]) / 1e9 / s, ($3 - r[$1]) / s }' "$tmp/threads0" "$tmp/threads1" >&2
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v t="$((t1 - t0))" -v r="$((r1 - r0))" -v s="$seconds" \
        'BEGIN { printf "%.3f %.1f", 100 * t / 1e9 / s, r / s }'
}

# The floor: `ss -tan` every 10 s for the same time (a shell builtin waits between runs).
measure_floor() {
    mkfifo "$tmp/never"
    bash -c '
        exec 9<>"$1"
        end=$((SECONDS + $2))
        while [ "$SECONDS" -lt "$end" ]; do
            ss -tan >/dev/null
            read -r -t 10 -u 9 || true
        done
        times' bash "$tmp/never" "$seconds" |
        awk -v s="$seconds" 'NR == 2 {
            t = 0
            for (i = 1; i <= 2; ++i) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] }
            printf "%.4f", 100 * t / s
        }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "rows $rows (connfarm: $conns connections), $rounds rounds of ${seconds} s each, default 10 s refresh"
plains=() plain_wakes=() bars=() bar_wakes=() floors=()
for round in $(seq "$rounds"); do
    read -r plain plain_wakeups <<<"$(measure_qrv5 0)"
    read -r bar bar_wakeups <<<"$(measure_qrv5 1)"
    floor=$(measure_floor)
    rm -f "$tmp/never"
    echo "round $round: qrv5 $plain % ($plain_wakeups wake-ups/s), with the view bar $bar % ($bar_wakeups/s), ss -tan $floor %"
    plains+=("$plain") plain_wakes+=("$plain_wakeups") bars+=("$bar") bar_wakes+=("$bar_wakeups") floors+=("$floor")
done
plain=$(median "${plains[@]}")
bar=$(median "${bars[@]}")
floor=$(median "${floors[@]}")
echo "qrv5 $plain % of a core ($(median "${plain_wakes[@]}") wake-ups/s)"
echo "qrv5_viewbar $bar % of a core ($(median "${bar_wakes[@]}") wake-ups/s)"
echo "viewbar_adds $(awk -v a="$bar" -v b="$plain" 'BEGIN { printf "%.3f", a - b }') %"
echo "ss_tan_floor $floor % of a core"
awk -v a="$plain" -v b="$bar" -v f="$floor" 'BEGIN {
    if (f > 0) printf "ratio %.1f (view bar on: %.1f)\n", a / f, b / f
    else print "ratio: the floor took no measurable time"
}'
