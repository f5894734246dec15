# shellcheck shell=bash disable=SC2154
# The planted trees of the junk-file and file-finder end-to-end tests (junk-finder.sh on Linux,
# wine-junk-finder.sh under Wine), and what the cleaner and the finder must find in them. Sourced;
# the caller sets:
#   drive    the host folder shown as drive C:
#   root     the host folder below it (or drive itself) that receives the trees
#   outside  a host folder off the trees, where the symbolic links lead
#   data     the data folder, which receives "junkfiles.ini"

# The Windows path of a host path below the drive.
root_windows() { host_to_windows <<<"$root"; }
host_to_windows() { sed -e "s|^$drive\$|C:|" -e "s|^$drive/|C:\\\\|" -e 's|/|\\|g'; }
# Host paths, one a line, as sorted Windows paths.
windows_paths() { host_to_windows | LC_ALL=C sort; }

# FOLDER/d/d/.../d, 200 levels.
deep_folder() {
  local path="$1" _
  for _ in $(seq 200); do path="$path/d"; done
  echo "$path"
}

# The junk rules' trees. C:\...\Junk (recursive "*.*") holds files in subfolders, a name without
# an extension, blanks and non-ASCII letters, an empty file, one name twice, a path longer than
# 260 characters, a folder 200 levels deep, names the cleaner never lists, and a link to a
# folder outside; C:\...\Logs ("*.log", not recursive) holds logs beside "x.log.keep", a
# protected "passwd.log" and a log in a subfolder; C:\...\Keep has only rules that are never
# used (switched off, or relative).
plant_junk() {
  local long
  long="$root/Junk/$(printf 'l%.0s' $(seq 100))/$(printf 'm%.0s' $(seq 100))"
  mkdir -p "$root/Junk/sub/deeper" "$root/Junk/empty folder" "$long" "$root/Logs/old" \
    "$root/Keep" "$outside/inner"
  echo "a temporary file" >"$root/Junk/a.tmp"
  echo "a name with a blank" >"$root/Junk/spaced name.tmp"
  echo "beyond ASCII" >"$root/Junk/café ü.txt"
  echo "no extension, still *.*" >"$root/Junk/README"
  : >"$root/Junk/empty.tmp"
  echo "top" >"$root/Junk/dup.txt"
  echo "below" >"$root/Junk/sub/dup.txt"
  head -c 1536 /dev/zero | tr '\0' 'k' >"$root/Junk/sub/deeper/kilo.bin"
  echo "system's own" >"$root/Junk/wifi.etl"
  echo "system's own" >"$root/Junk/sub/LwtNetLog.etl"
  echo "long" >"$long/$(printf 'n%.0s' $(seq 60)).tmp"
  local deep
  deep="$(deep_folder "$root/Junk/deep")"
  mkdir -p "$deep"
  echo "200 levels down" >"$deep/deep.tmp"
  echo "outside the rule's folder" >"$outside/keep.txt"
  echo "outside, below" >"$outside/inner/keep.log"
  ln -s "$outside" "$root/Junk/outside-link"
  echo "a log" >"$root/Logs/a.log"
  echo "another log" >"$root/Logs/B.LOG"
  echo "kept: not *.log" >"$root/Logs/x.log.keep"
  echo "kept: protected" >"$root/Logs/passwd.log"
  echo "kept: the rule does not recurse" >"$root/Logs/old/inner.log"
  echo "kept: the rule is off" >"$root/Keep/k.tmp"
  local at
  at="$(root_windows)"
  printf '%s\r\n' '' '!Kestrover test : planted junk' "$at\\Junk\\*.* -recurse" "$at\\Logs\\*.log" \
    "#$at\\Keep\\*.* -recurse" 'Keep\*.*' >"$data/junkfiles.ini"
}
# shellcheck disable=SC2034
junk_file_count=12

# What the rules must find, by GNU find: every file below Junk (find never follows the link),
# the "*.log" files directly in Logs; never the protected names. Sorted host paths.
expected_junk() {
  {
    find "$root/Junk" -type f
    find "$root/Logs" -maxdepth 1 -type f -iname '*.log'
  } | grep -viE '/[^/]*(passwd\.log|wifi\.etl|lwtnetlog\.etl)[^/]*$' | LC_ALL=C sort
}

# The finder's tree, F: equal files under equal and other names, equal names and sizes with
# other bytes, hard links, empty files, a link to a folder outside holding an equal file, and an
# equal file 200 levels down.
plant_finder() {
  local f="$root/F" file
  mkdir -p "$f/a" "$f/b" "$f/c" "$outside"
  for file in a/same.txt b/same.txt c/SAME.TXT c/other-name.txt; do echo "same" >"$f/$file"; done
  echo "one1" >"$f/a/diff.txt"
  echo "two2" >"$f/b/diff.txt"
  echo "linked" >"$f/a/hard.txt"
  ln "$f/a/hard.txt" "$f/b/hard.txt"
  cp "$f/a/hard.txt" "$f/c/hard.txt"
  head -c 65536 /dev/urandom >"$f/a/solo.bin"
  ln "$f/a/solo.bin" "$f/c/solo.bin"
  head -c 100000 /dev/urandom >"$f/a/big.bin"
  cp "$f/a/big.bin" "$f/b/big.bin"
  # The same size, the last byte other.
  { head -c 99999 "$f/a/big.bin"; tail -c 1 "$f/a/big.bin" | tr '\0-\377' '\1-\377\0'; } >"$f/c/big.bin"
  : >"$f/a/empty.dat"
  : >"$f/b/empty.dat"
  echo "same" >"$outside/same.txt"
  ln -s "$outside" "$f/link"
  local deep
  deep="$(deep_folder "$f/deep")"
  mkdir -p "$deep"
  echo "same" >"$deep/same.txt"
}

# The duplicate groups the finder must give, as junk-finder-check.py writes them: by name and
# equal content (BY = name), or by content alone (BY = content).
expected_groups() {
  local at deep
  at="$(root_windows)\\F"
  deep="$(deep_folder "$root/F/deep" | host_to_windows)\\same.txt"
  {
    printf '%s\n' "$at\\a\\big.bin | $at\\b\\big.bin" "$at\\a\\hard.txt | $at\\c\\hard.txt"
    if [ "$1" = name ]; then
      printf '%s\n' "$at\\a\\same.txt | $at\\b\\same.txt | $at\\c\\SAME.TXT | $deep"
    else
      printf '%s\n' "$at\\a\\same.txt | $at\\b\\same.txt | $at\\c\\other-name.txt | $at\\c\\SAME.TXT | $deep"
    fi
  } | LC_ALL=C sort
}
