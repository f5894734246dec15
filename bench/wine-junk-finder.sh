#!/usr/bin/env bash
# The junk-file scan and the file finder under Wine, each against a bare FindFirstFileExW walk of
# the same tree measured in the same process (kestrover_bench_wine_junk_finder.exe). The tree,
# 100 000 files in 10 000 folders by default, is made in the prefix's drive C: on first use and
# kept there for the next runs.
#
# Usage: bench/wine-junk-finder.sh [--build DIR] [--prefix DIR] [--repeat N] [--files N]
#                                  [--folders N] [--remove] [--profile]
#   --build DIR   the Windows build with the benchmark (default build/windows-bench), made by
#                   cmake --preset windows -B build/windows-bench -DKESTROVER_BUILD_BENCHMARKS=ON
#                   cmake --build build/windows-bench --target kestrover_bench_wine_junk_finder
#   --prefix DIR  the Wine prefix, made on first use (default: junk-prefix in the build)
#   --repeat N    timed runs of each step, interleaved; the best run counts (default 3)
#   --files N, --folders N   the tree's size (default 100000 and 10000)
#   --remove      delete the tree at the end
#   --profile     then one junk scan and one finder run more, telling their folder listings'
#                 time from the rest
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/windows-bench"
prefix=
arguments=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --prefix) prefix="$2"; shift 2 ;;
    --repeat | --files | --folders) arguments+=("$1" "$2"); shift 2 ;;
    --remove | --profile) arguments+=("$1"); shift ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done

exe="$build/bench/kestrover_bench_wine_junk_finder.exe"
if [ ! -f "$exe" ]; then
  echo "no $exe; build it first:" >&2
  echo "  cmake --preset windows -B build/windows-bench -DKESTROVER_BUILD_BENCHMARKS=ON" >&2
  echo "  cmake --build build/windows-bench --target kestrover_bench_wine_junk_finder" >&2
  exit 1
fi

# A prefix of the benchmark's own, in the same environment as the Windows tests.
prefix="${prefix:-$build/junk-prefix}"
mkdir -p "$(dirname "$prefix")"
prefix="$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")"
"$root/scripts/wineprefix-setup" "$prefix" >/dev/null
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
# One wineserver for the whole run, so that no measured step pays for starting it.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT

echo "== Inside one process: bare FindFirstFileExW walk, junk scan, file finder"
wine "$exe" ${arguments[@]+"${arguments[@]}"}
