#!/usr/bin/env bash
# The history listing under Wine, measured against a bare walk of the same keys in the same
# run: kestrover_bench_history.exe --native writes the synthetic history values into the real
# HKEY_CURRENT_USER of a private Wine prefix, where every registry call is a round trip to the
# wineserver, then walks and lists them.
#
# Usage: bench/wine-history.sh [--build DIR] [--prefix DIR] [--repeat N] [--values N] [--jobs N]
#   --build DIR   the Windows build (default build/windows-bench), configured and built here:
#                   cmake --preset windows -B DIR -DKESTROVER_BUILD_BENCHMARKS=ON
#                   cmake --build DIR -j N --target kestrover_bench_history
#   --prefix DIR  the Wine prefix, made on first use (default: history-prefix in the build)
#   --repeat N    timed runs of the walk and of the listing; medians are reported (default 3)
#   --values N    values in the history keys (default 50000, at least 1000)
#   --jobs N      compile jobs (default 1)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/windows-bench"
repeat=3
values=50000
jobs=1
prefix=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --prefix) prefix="$2"; shift 2 ;;
    --repeat) repeat="$2"; shift 2 ;;
    --values) values="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    *) sed -n '2,15p' "$0" >&2; exit 2 ;;
  esac
done

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

cd "$root"
start=$(seconds)
cmake --preset windows -B "$build" -DKESTROVER_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target kestrover_bench_history
build="$(cd "$build" && pwd)"
exe="$build/bench/kestrover_bench_history.exe"
echo "Built $exe in $(elapsed "$start" "$(seconds)") s"

# A prefix of the benchmark's own, in the same environment as the Windows tests. The benchmark
# deletes the history keys it writes before writing them again, so the prefix is reused.
prefix="${prefix:-$build/history-prefix}"
mkdir -p "$(dirname "$prefix")"
prefix="$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")"
start=$(seconds)
"$root/scripts/wineprefix-setup" "$prefix"
echo "Prefix ready in $(elapsed "$start" "$(seconds)") s"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
# One wineserver for the whole run, so that no measured step pays for starting it.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT

echo
echo "== kestrover_bench_history.exe --native (Wine's registry)"
start=$(seconds)
status=0
wine "$exe" --native --repeat "$repeat" --values "$values" || status=$?
echo "Wine run (values written, $repeat walks and listings, process start included): $(elapsed "$start" "$(seconds)") s"
exit "$status"
