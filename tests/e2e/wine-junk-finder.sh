#!/usr/bin/env bash
# End to end under Wine: the junk-file cleaner and the file finder of kestrover-cli.exe on the
# trees of junk-finder-tree.sh, planted in the prefix's drive C:. The symbolic link made on the
# host is, to Wine, a folder with the reparse-point attribute that it follows when opened: the
# scan must list exactly what GNU find finds by the rules, and nothing behind the link. The clean
# sends the files to Wine's recycle bin, which is the host's freedesktop trash in
# $XDG_DATA_HOME or $HOME/.local/share: HOME is a folder of the test's own, beside the prefix
# (Wine moves a file into the trash by renaming it, so both must be on one file system; a file
# it cannot move it deletes for good, which the test would see as a file missing from the
# trash). A path of 260 characters or more cannot go to the recycle bin: those files stay, said
# so, and the clean exits 1. The trashed files are moved back out whole (cmp); the clean with
# --permanent then deletes every listed file, long paths too. The finder's duplicates come last:
# a hard link made on the host counts once, equal names with other bytes never group, and with
# --by-content equal files group whatever their names (checked against jdupes when installed).
#
# Usage: tests/e2e/wine-junk-finder.sh PATH/TO/kestrover-cli.exe [SOURCE_FOLDER]
#        (WINEPREFIX set by the caller)
set -uo pipefail
cli="$(realpath "${1:?usage: $0 PATH/TO/kestrover-cli.exe [SOURCE_FOLDER]}")"
source_folder="$(realpath "${2:-$(dirname "$0")/../..}")"
check="$source_folder/tests/e2e/junk-finder-check.py"
export WINEDEBUG=-all LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY XDG_DATA_HOME

prefix="$(realpath "${WINEPREFIX:?WINEPREFIX must name the prefix}")"
drive="$(realpath "$prefix/drive_c")"
root="$drive/kestrover-e2e-junk"
work="$(mktemp -d "$(dirname "$prefix")/wine-junk-finder-XXXXXX")"
trap 'rm -rf "$root" "$work"' EXIT
cd "$work" || exit 2
outside="$work/outside"
data="$work/data"
# Wine creates the trash's own folders, not the ones above them.
export HOME="$work/home"
mkdir -p "$HOME/.local/share" "$outside" "$data"
trash="$HOME/.local/share/Trash"
data_windows="Z:${data//\//\\}"
rm -rf "$root"
mkdir -p "$root"
# shellcheck source=tests/e2e/junk-finder-tree.sh
. "$source_folder/tests/e2e/junk-finder-tree.sh"

failures=0
passes=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { passes=$((passes + 1)); }
same() {
  if diff -u "$2" "$3" >compared.diff; then pass; else fail "$1:"; cat compared.diff; fi
}
# run NAME STATUS OUTPUT ARGUMENTS...: kestrover-cli.exe, its JSON into OUTPUT; exits STATUS.
run() {
  local name="$1" expected="$2" output="$3"
  shift 3
  timeout 60 wine "$cli" --data-dir "$data_windows" "$@" 2>run.err | tr -d '\r' >"$output"
  local status=${PIPESTATUS[0]}
  if [ "$status" -eq "$expected" ]; then pass; else
    fail "$name: exit status $status, not $expected: $(cat run.err)"; fi
}
tree_files() { find "$root" ! -type d -printf '%P\n' | LC_ALL=C sort; }
trash_items() { find "$trash/files" "$trash/info" -mindepth 1 2>/dev/null; }

# ---- the junk scan -------------------------------------------------------------------------
plant_junk
expected_junk >expected.host
windows_paths <expected.host >expected.txt
if [ "$(wc -l <expected.txt)" -ne "$junk_file_count" ]; then
  fail "the planted tree holds $(wc -l <expected.txt) junk files, not $junk_file_count"; fi
tree_files >before.txt
cp -a "$root" "$work/original"
cp -a "$outside" "$work/outside-original"

run "junk scan" 0 scan.json junk scan --json
python3 "$check" scan-paths scan.json >scan.txt
same "junk scan lists exactly the planted junk, nothing behind the link" expected.txt scan.txt

# ---- the clean to the recycle bin ----------------------------------------------------------
# The files whose paths are too long for the recycle bin stay.
: >recycled.host
: >too-long.host
while IFS= read -r file; do
  windows="$(host_to_windows <<<"$file")"
  if [ "${#windows}" -lt 260 ]; then echo "$file" >>recycled.host; else echo "$file" >>too-long.host; fi
done <expected.host
windows_paths <recycled.host >expected-recycled.txt
windows_paths <too-long.host >expected-too-long.txt
if [ "$(wc -l <too-long.host)" -eq 2 ]; then pass; else
  fail "the tree should hold two paths too long for the recycle bin"; fi
run "junk clean" 1 clean.json junk clean --yes --json
python3 "$check" deleted-paths clean.json >deleted.txt
python3 "$check" kept-paths clean.json >kept.txt
same "junk clean sends the files it listed to the recycle bin" expected-recycled.txt deleted.txt
same "junk clean leaves the paths too long for the recycle bin" expected-too-long.txt kept.txt
if python3 - clean.json <<'PY'; then pass; else fail "junk clean: no reason for what it kept"; fi
import json, sys
kept = [e for e in json.load(open(sys.argv[1], encoding="utf-8"))["entries"] if e["outcome"] != "deleted"]
assert kept and all("too long" in e.get("reason", "") for e in kept), kept
PY
sed "s|^$root/||" recycled.host | LC_ALL=C sort >recycled.relative
LC_ALL=C comm -23 before.txt recycled.relative >expected-after.txt
tree_files >after.txt
same "junk clean leaves everything else in place" expected-after.txt after.txt
if diff -r "$work/outside-original" "$outside" >/dev/null && [ -L "$root/Junk/outside-link" ]; then
  pass; else fail "junk clean touched the link or what it leads to"; fi

# Wine's recycle bin: each file whole in the trash, with a .trashinfo naming its place.
recycled=$(wc -l <recycled.host)
if [ "$(find "$trash/files" -mindepth 1 -maxdepth 1 | wc -l)" -eq "$recycled" ] &&
   [ "$(find "$trash/info" -name '*.trashinfo' | wc -l)" -eq "$recycled" ]; then pass; else
  fail "the trash does not hold the $recycled recycled files with their .trashinfo:"; trash_items; fi
if python3 "$check" untrash "$trash" >untrashed.host 2>untrash.err; then pass; else
  fail "moving the files back out of the trash: $(cat untrash.err)"; fi
LC_ALL=C sort untrashed.host >untrashed.sorted
LC_ALL=C sort recycled.host >recycled.sorted
same "the trash names every recycled file's place" recycled.sorted untrashed.sorted
while IFS= read -r file; do
  cmp -s "$file" "$work/original/${file#"$root/"}" || fail "not whole after the trash: $file"
done <recycled.host
tree_files >restored.txt
same "moved back out of the trash, the tree is as it was" before.txt restored.txt

# ---- the clean for good --------------------------------------------------------------------
run "junk clean --permanent" 0 permanent.json junk clean --permanent --yes --json
python3 "$check" deleted-paths permanent.json >deleted-permanent.txt
same "junk clean --permanent deletes every file listed, long paths too" expected.txt deleted-permanent.txt
sed "s|^$root/||" expected.host | LC_ALL=C sort >expected.relative
LC_ALL=C comm -23 before.txt expected.relative >expected-after-permanent.txt
tree_files >after-permanent.txt
same "junk clean --permanent leaves everything else" expected-after-permanent.txt after-permanent.txt
if [ -z "$(trash_items)" ]; then pass; else fail "junk clean --permanent put something in the trash"; fi
if diff -r "$work/outside-original" "$outside" >/dev/null; then pass; else
  fail "junk clean --permanent deleted through the link"; fi

# ---- the finder ----------------------------------------------------------------------------
plant_finder
f="$root/F"
at="$(root_windows)\\F"
run "find" 0 found.json find '*' --in "$at" --json
python3 "$check" found-paths found.json >found.txt
find "$f" -mindepth 1 | windows_paths >expected-found.txt
same "find lists the tree as GNU find does: the link itself, nothing through it" \
  expected-found.txt found.txt

run "find --duplicates" 0 dup-name.json find '*' --in "$at" --duplicates --json
run "find --duplicates --by-content" 0 dup-content.json find '*' --in "$at" --duplicates --by-content --json
for by in name content; do
  python3 "$check" groups "dup-$by.json" "$drive" "$f" | LC_ALL=C sort >"groups-$by.txt"
  expected_groups "$by" >"expected-groups-$by.txt"
  same "find --duplicates by $by groups equal files only" "expected-groups-$by.txt" "groups-$by.txt"
done
if command -v jdupes >/dev/null; then
  jdupes -r -q "$f" >jdupes.txt 2>jdupes.err || fail "jdupes: $(cat jdupes.err)"
  python3 "$check" jdupes jdupes.txt "$drive" "$f" --by-name | LC_ALL=C sort >jdupes-name.txt
  python3 "$check" jdupes jdupes.txt "$drive" "$f" | LC_ALL=C sort >jdupes-content.txt
  same "find --duplicates groups as jdupes does, split by name" jdupes-name.txt groups-name.txt
  same "find --duplicates --by-content groups as jdupes does" jdupes-content.txt groups-content.txt
else
  echo "SKIPPED: jdupes is not installed; the duplicates are checked against the expected groups alone"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
