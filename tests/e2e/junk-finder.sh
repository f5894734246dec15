#!/usr/bin/env bash
# The junk-file cleaner and the file finder through the Linux command line, on a folder mapped as
# drive C: (the trees of junk-finder-tree.sh). What "junk scan" lists must be exactly what GNU
# find finds by the same rules: never the protected names, never "x.log.keep" beside "*.log",
# never what lies behind the symbolic link to a folder off the drive, always the path longer
# than 260 characters and the file 200 folders down. "junk clean" must delete exactly that, into
# the drive's trash, each file whole with a ".trashinfo" naming its place, from where everything
# is moved back and compared with cmp; then the same clean with --permanent. The finder lists a
# tree as GNU find does (the link itself, nothing through it), keeps "--smaller 0" to empty
# files and folders, and groups duplicates of equal content only: checked against the expected
# groups and, when jdupes is installed, against what jdupes finds.
#
# Usage: junk-finder.sh PATH/TO/kestrover-cli [SOURCE_FOLDER]
set -uo pipefail

cli="$(realpath "${1:?usage: $0 PATH/TO/kestrover-cli [SOURCE_FOLDER]}")"
source_folder="$(realpath "${2:-$(dirname "$0")/../..}")"
check="$source_folder/tests/e2e/junk-finder-check.py"
work="$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/kestrover-junk-XXXXXX")")"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
export LC_ALL=C.UTF-8

drive="$work/c"
root="$drive"
outside="$work/outside"
data="$work/data"
trash="$drive/.Trash-$(id -u)"
mkdir -p "$drive" "$outside" "$data"
# shellcheck source=tests/e2e/junk-finder-tree.sh
. "$source_folder/tests/e2e/junk-finder-tree.sh"

failures=0
passes=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { passes=$((passes + 1)); }
# same NAME EXPECTED ACTUAL: two files of sorted lines are equal; diff shows how they are not.
same() {
  if diff -u "$2" "$3" >compared.diff; then pass; else fail "$1:"; cat compared.diff; fi
}
# run NAME OUTPUT ARGUMENTS...: the command line on the drive, its JSON into OUTPUT; exit 0.
run() {
  local name="$1" output="$2"
  shift 2
  if "$cli" --drive "C:=$drive" --data-dir "$data" "$@" >"$output" 2>run.err; then pass; else
    fail "$name: exit status $?: $(cat run.err)"; fi
}
# The files (and links) of the drive, without the trash: what a clean may have changed.
drive_files() { find "$drive" -path "$trash" -prune -o ! -type d -printf '%P\n' | LC_ALL=C sort; }
trash_items() { find "$trash/files" "$trash/info" -mindepth 1 2>/dev/null; }

# ---- the junk scan -------------------------------------------------------------------------
plant_junk
expected_junk >expected.host
windows_paths <expected.host >expected.txt
if [ "$(wc -l <expected.txt)" -ne "$junk_file_count" ]; then
  fail "the planted tree holds $(wc -l <expected.txt) junk files, not $junk_file_count"; fi
drive_files >before.txt
cp -a "$drive" "$work/original"
cp -a "$outside" "$work/outside-original"

run "junk scan" scan.json junk scan --json
python3 "$check" scan-paths scan.json >scan.txt
same "junk scan lists exactly the planted junk" expected.txt scan.txt
if python3 - scan.json "$junk_file_count" <<'PY'; then pass; else fail "junk scan: its totals"; fi
import json, sys
scan = json.load(open(sys.argv[1], encoding="utf-8"))
items = scan["items"]
assert scan["count"] == len(items) == int(sys.argv[2]), scan["count"]
assert scan["total_size"] == sum(item["size"] for item in items)
kilo = [item for item in items if item["name"] == "kilo.bin"]
assert kilo and kilo[0]["size_text"] == "1.50 KB", kilo
# The relative rule is left out, and said so.
assert any(rule["rule"].startswith("Keep\\") for rule in scan["skipped_rules"]), scan["skipped_rules"]
PY

# ---- the clean to the recycle bin ----------------------------------------------------------
run "junk clean --dry-run" dry.json junk clean --dry-run --json
drive_files >after-dry.txt
same "a dry run changes nothing" before.txt after-dry.txt

run "junk clean" clean.json junk clean --yes --json
python3 "$check" deleted-paths clean.json >deleted.txt
same "junk clean deletes what the scan listed" expected.txt deleted.txt
sed "s|^$drive/||" expected.host | LC_ALL=C sort >expected.relative
LC_ALL=C comm -23 before.txt expected.relative >expected-after.txt
drive_files >after.txt
same "junk clean leaves everything else on the drive" expected-after.txt after.txt
if diff -r "$work/outside-original" "$outside" >/dev/null && [ -L "$drive/Junk/outside-link" ]; then
  pass; else fail "junk clean touched the link or what it leads to"; fi

# Each file is in the trash whole, with a .trashinfo naming its place (the two "dup.txt" under
# names of their own); moved back, every file is what it was.
if [ "$(find "$trash/files" -mindepth 1 -maxdepth 1 | wc -l)" -eq "$junk_file_count" ] &&
   [ "$(find "$trash/info" -name '*.trashinfo' | wc -l)" -eq "$junk_file_count" ]; then pass; else
  fail "the trash does not hold $junk_file_count items with their .trashinfo:"; trash_items; fi
if python3 "$check" untrash "$trash" >untrashed.host 2>untrash.err; then pass; else
  fail "moving the files back out of the trash: $(cat untrash.err)"; fi
LC_ALL=C sort untrashed.host >untrashed.sorted
same "the trash names every deleted file's place" expected.host untrashed.sorted
while IFS= read -r file; do
  cmp -s "$file" "$work/original/${file#"$drive/"}" || fail "not whole after the trash: $file"
done <expected.host
drive_files >restored.txt
same "moved back out of the trash, the drive is as it was" before.txt restored.txt
if [ -z "$(trash_items)" ]; then pass; else fail "the trash is not empty"; fi

# ---- the clean for good --------------------------------------------------------------------
run "junk clean --permanent" permanent.json junk clean --permanent --yes --json
python3 "$check" deleted-paths permanent.json >deleted-permanent.txt
same "junk clean --permanent deletes what the scan listed" expected.txt deleted-permanent.txt
drive_files >after-permanent.txt
same "junk clean --permanent leaves everything else" expected-after.txt after-permanent.txt
if [ -z "$(trash_items)" ]; then pass; else fail "junk clean --permanent put something in the trash"; fi
if diff -r "$work/outside-original" "$outside" >/dev/null; then pass; else
  fail "junk clean --permanent deleted through the link"; fi
run "junk scan after the cleans" rescan.json junk scan --json
if [ -z "$(python3 "$check" scan-paths rescan.json)" ]; then pass; else
  fail "after the cleans the scan still lists files"; fi

# ---- the finder ----------------------------------------------------------------------------
plant_finder
f="$root/F"
at="$(root_windows)\\F"
run "find" found.json find '*' --in "$at" --json
python3 "$check" found-paths found.json >found.txt
find "$f" -mindepth 1 | windows_paths >expected-found.txt
same "find lists the tree as GNU find does: the link itself, nothing through it" \
  expected-found.txt found.txt

run "find --smaller 0" small.json find '*' --in "$at" --smaller 0 --json
python3 "$check" found-paths small.json >small.txt
find "$f" -mindepth 1 \( -xtype d -o -type f -empty \) | windows_paths >expected-small.txt
same "find --smaller 0 lists the empty files and the folders" expected-small.txt small.txt

run "find --duplicates" dup-name.json find '*' --in "$at" --duplicates --json
run "find --duplicates --by-content" dup-content.json find '*' --in "$at" --duplicates --by-content --json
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
