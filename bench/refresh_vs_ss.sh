#!/usr/bin/env bash
# Measures refresh_bench against `ss -tan` and `ss -tanp` with N loopback connections held open by
# connfarm (2 table rows each), for each N given (default 5000 10000 20000).
# Usage: bench/refresh_vs_ss.sh <build dir> [N ...]
# Prints one line per N: rows, cold and steady refresh, ss -tan and ss -tanp medians in ms.
set -euo pipefail

build=${1:?usage: refresh_vs_ss.sh <build dir> [N ...]}
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(5000 10000 20000)
bench="$build/bench/refresh_bench"
farm=${CONNFARM:-$(dirname "$0")/../../shared/tools/connfarm}
runs=11

# Median wall time of a command, in milliseconds with one decimal.
median_ms() {
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        times+=($(( (end - start) / 100000 )))
    done
    local mid
    mid=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
    printf '%d.%d' $(( mid / 10 )) $(( mid % 10 ))
}

farm_pid=
stop_farm() {
    if [ -n "$farm_pid" ]; then
        kill "$farm_pid" 2>/dev/null || true
        wait "$farm_pid" 2>/dev/null || true
        farm_pid=
    fi
}
trap stop_farm EXIT

printf '%8s %8s %8s %8s %8s\n' rows cold steady ss-tan ss-tanp
for n in "${counts[@]}"; do
    ready=$(mktemp)
    rm -f "$ready"
    "$farm" --conns "$n" --ready "$ready" >/dev/null 2>&1 &
    farm_pid=$!
    for _ in $(seq 300); do
        [ -s "$ready" ] && break
        sleep 0.2
    done
    rm -f "$ready"
    rows=$(( $(ss -tan | wc -l) - 1 ))
    out=$("$bench" --runs "$runs" 2>/dev/null)
    cold=$(sed -n 's/^cold //p' <<<"$out")
    steady=$(sed -n 's/^steady //p' <<<"$out")
    printf '%8s %8s %8s %8s %8s\n' "$rows" "$cold" "$steady" "$(median_ms ss -tan)" "$(median_ms ss -tanp)"
    stop_farm
    # Let the closed connections' time-wait rows go before the next size.
    sleep 65
done
