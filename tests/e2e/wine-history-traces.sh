#!/usr/bin/env bash
# End to end under Wine, in a fresh prefix of its own: the history and traces cleaners of
# kestrover-cli.exe over Wine's registry and WinINet cache.
#   1. Plants, with one "regedit /s" import, values in every key of the six history groups
#      (subkeys, default values, DWORDs, binary data), the keys a "RecentFiles.ini" names (a
#      whole key and numbered series, with a '#' line, a blank line, a first > last range, DWORDs
#      in range, a range up to 4000000000), UserAssist counters in ROT13 (paths, known-folder
#      GUIDs, names without a backslash, Control Panel counters), numbered stream and shell-bag
#      entries in all four groups, and control values no cleaner may touch; then, with
#      plant-urlcache.exe, two cookies (one kept by "mycookies.ini" written in another case)
#      and a page with a local file.
#   2. The listings (history list, traces userassist|streams|cache, all --json) show exactly
#      what was planted, and change nothing: HKCU\Software exported before and after them is
#      the same file.
#   3. The cleans (history clean, traces streams|userassist|cache --clean, all --yes) remove
#      the planted entries and nothing else: BagMRU and Bags 0 and 1 of the Shell key (Bags 0
#      and 1 of Local Settings), entries that are not plain numbers, numbers beyond 6000, the
#      kept cookie and the control values stay; the page's local file is deleted.
#   4. Every backup the cleans wrote is restored ("backups restore NAME"), and HKCU\Software
#      exported afterwards is, byte for byte, the export taken before the cleans.
# Every registry export is Wine's own "reg export", so that the files compare as bytes.
# Usage: tests/e2e/wine-history-traces.sh PATH/TO/kestrover-cli.exe PATH/TO/plant-urlcache.exe
set -uo pipefail
cli="$(realpath "${1:?usage: $0 PATH/TO/kestrover-cli.exe PATH/TO/plant-urlcache.exe}")"
planter="$(realpath "${2:?usage: $0 PATH/TO/kestrover-cli.exe PATH/TO/plant-urlcache.exe}")"
here="$(cd "$(dirname "$0")" && pwd)"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
work="$(mktemp -d "${TMPDIR:-/tmp}/kestrover-history-XXXXXX")"
export WINEPREFIX="$work/prefix"
# KEEP_WORK=1 keeps the prefix and every file of the run for a look afterwards.
trap 'timeout 30 wineserver -k >/dev/null 2>&1; [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT
cd "$work" || exit 2
started=$SECONDS

if ! timeout 75 wine wineboot -i >wineboot.log 2>&1 || ! timeout 60 wineserver -w; then
  echo "wineboot failed:"; cat wineboot.log; exit 1
fi
# One wineserver for the whole run (it stays 10 s after the last process): every later
# process starts without starting it again.
wineserver -p10 >/dev/null 2>&1
mkdir -p data
data_dir=$(wine winepath -w "$work/data" 2>/dev/null | tr -d '\r')
echo "prefix ready after $((SECONDS - started)) s"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# kestrover-cli.exe with the data folder; stdout to FILE (CR removed), stderr to FILE.err.
run_cli() { # FILE ARGS...
  local file="$1"; shift
  timeout 60 wine "$cli" --data-dir "$data_dir" "$@" 2>"$file.err" | tr -d '\r' >"$file"
  local status=${PIPESTATUS[0]}
  if [ "$status" != 0 ]; then
    fail "kestrover-cli $* exited with status $status"
    sed 's/^/    /' "$file.err" | head -20
  fi
  return "$status"
}

# Wine's export of HKEY_CURRENT_USER\Software, as it wrote it.
export_software() { # FILE
  timeout 60 wine reg export 'HKCU\Software' "$1" /y >/dev/null 2>&1 ||
    { fail "reg export HKCU\\Software to $1"; return 1; }
}

# --- 1. The plants ------------------------------------------------------------------------------
# The model writes plants.reg, RecentFiles.ini and mycookies.ini, and expected.json: the rows
# each listing must show and what each clean must leave.
python3 - "$work" <<'PY' || exit 1
import codecs, json, sys
work = sys.argv[1]
HKCU, HKLM = "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"
EXPLORER = r"Software\Microsoft\Windows\CurrentVersion\Explorer"
keys = {}          # (root, key) -> [(name or None, kind, data)]
history = []       # (group, key, name, data shown or None when not checked)
survivors = []     # (root, key, name) that every clean leaves

def put(root, key, name, kind, data):
    keys.setdefault((root, key), []).append((name, kind, data))

def shown(kind, data):
    if kind in ("sz", "expand"):
        return data
    if kind == "dword":
        return str(data)
    return None  # binary data: shown as its shell items or bytes, not checked here

def hist(group, key, name, kind, data):
    put(HKCU, key, name, kind, data)
    history.append((group, key, "(default)" if name is None else name, shown(kind, data)))

def keep(key, name, kind, data, root=HKCU):
    put(root, key, name, kind, data)
    survivors.append((root, key, "" if name is None else name))

# Execute: the Run box and the typed paths, with a subkey.
k = EXPLORER + r"\RunMRU"
hist("execute", k, "a", "sz", r"notepad.exe\1")
hist("execute", k, "b", "sz", r'"C:\KvTools\run tool.exe" /x\1')
hist("execute", k, "MRUList", "sz", "ba")
k = EXPLORER + r"\TypedPaths"
hist("execute", k, "url1", "sz", r"C:\KvTyped\One")
hist("execute", k, "url2", "sz", r"\\kvserver\typed")
hist("execute", k + r"\KvOlder", "url1", "expand", r"%USERPROFILE%\KvTyped")
# Map a network drive: a default value.
k = EXPLORER + r"\Map Network Drive MRU"
hist("network-drives", k, None, "sz", "kv default drive")
hist("network-drives", k, "a", "sz", r"\\kvserver\share")
hist("network-drives", k, "MRUList", "sz", "a")
# Find files/computers: a DWORD, nested subkeys, binary data.
k = r"Software\Microsoft\Search Assistant\ACMRU"
hist("find", k, "KvVersion", "dword", 3)
hist("find", k + r"\5603", "000", "sz", "kvfind words")
hist("find", k + r"\5603", "001", "sz", "kvfind other")
hist("find", k + r"\5603\KvDeep", "Deep0", "sz", "kv deeper")
k = EXPLORER + r"\WordWheelQuery"
hist("find", k, "0", "binary", bytes.fromhex("6b0076007100000000"))
hist("find", k, "MRUListEx", "binary", bytes.fromhex("00000000ffffffff"))
# Open files: the file dialogs, then what RecentFiles.ini names.
k = EXPLORER + r"\ComDlg32\OpenSaveMRU"
hist("open-files", k, "KvCount", "dword", 42)
hist("open-files", k + r"\txt", "a", "sz", r"C:\KvDocs\notes.txt")
hist("open-files", k + r"\txt", "MRUList", "sz", "a")
hist("open-files", k + r"\*", "a", "sz", r"C:\KvDocs\any.bin")
keep(EXPLORER + r"\ComDlg32\LastVisitedMRU", "a", "sz", "kv control: beside OpenSaveMRU")
# "KvApp\Recent": the whole key with its subkeys, values of every kind.
hist("open-files", r"Software\KvApp\Recent", None, "sz", "kv app default")
hist("open-files", r"Software\KvApp\Recent", "Last", "sz", r"C:\KvApp\last.kva")
hist("open-files", r"Software\KvApp\Recent", "Count", "dword", 5)
hist("open-files", r"Software\KvApp\Recent\Older", "1", "sz", r"C:\KvApp\older.kva")
keep(r"Software\KvApp\Settings", "Theme", "sz", "kv control: beside Recent")
# "KvSeries:File:1.3": File1 to File3, strings and expandable strings only, this key only.
k = r"Software\KvSeries"
keep(k, "File0", "sz", r"C:\kv\zero.txt")              # below the range
hist("open-files", k, "File1", "sz", r"C:\kv\one.txt")
hist("open-files", k, "File2", "expand", r"%TEMP%\kv two.txt")
hist("open-files", k, "File3", "sz", r"C:\kv\three.txt")
keep(k, "File4", "sz", r"C:\kv\four.txt")              # beyond it
keep(k, "File02", "sz", r"C:\kv\leading zero.txt")     # not written plainly
keep(k, "File3x", "sz", r"C:\kv\suffix.txt")           # not a number
keep(k, "Other", "sz", r"C:\kv\other.txt")
keep(k + r"\Sub", "File2", "sz", "kv control: in a subkey")
# "KvDword:Item:0.2": DWORDs in the range are not listed, the string among them is.
k = r"Software\KvDword"
keep(k, "Item0", "dword", 1)
keep(k, "Item1", "dword", 2)
hist("open-files", k, "Item2", "sz", r"C:\kv\item two.txt")
keep(k, "Item1List", "multi", ["kv", "multi"])
# "KvReverse:Doc:5.2": first > last lists nothing.
keep(r"Software\KvReverse", "Doc3", "sz", r"C:\kv\doc3.txt")
# "KvBig:Entry:0.4000000000": a range beyond 32 bits, read without walking it.
k = r"Software\KvBig"
hist("open-files", k, "Entry0", "sz", "kv big zero")
hist("open-files", k, "Entry17", "sz", "kv big 17")
hist("open-files", k, "Entry4000000000", "sz", "kv big last")
keep(k, "Entry4000000001", "sz", "kv beyond the range")
keep(k, "Entry007", "sz", "kv leading zeros")
# Internet Explorer URLs.
k = r"Software\Microsoft\Internet Explorer\TypedURLs"
hist("ie-urls", k, "url1", "sz", "http://kvpage.example/")
hist("ie-urls", k, "url2", "sz", "https://kv.example/search?q=kv&x=1")
# Application Compatibility.
k = r"Software\Microsoft\Windows NT\CurrentVersion\AppCompatFlags"
hist("compatibility", k + r"\Compatibility Assistant\Persisted", r"C:\KvApps\setup.exe", "dword", 1)
hist("compatibility", k + r"\Compatibility Assistant\Store", r"C:\KvApps\old.exe", "binary",
     bytes.fromhex("5341435001000000"))
keep(k + r"\Layers", r"C:\KvApps\layered.exe", "sz", "WINXPSP3")
k = r"Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\MUICache"
hist("compatibility", k, r"C:\KvApps\tool.exe.FriendlyAppName", "sz", "Kv Tool")
hist("compatibility", k, "LangID", "binary", bytes.fromhex("0904"))
hist("compatibility", k + r"\KvSub", r"C:\KvApps\sub.exe", "sz", "Kv Sub")

# UserAssist: names in ROT13 below each GUID's Count key.
def rot13(text):
    return codecs.encode(text, "rot13")
system = "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}"
unknown = "{0BADC0DE-1234-4567-89AB-0123456789AB}"
put(HKLM, EXPLORER + "\\FolderDescriptions\\" + system, "Name", "sz", "System")
userassist = []    # (key, stored name, display)
counter = bytes.fromhex("00000000" "05000000" "00000000" "00000000")
ua = EXPLORER + r"\UserAssist"
for guid, names in (("{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}",
                     [(r"C:\KvTools\kvtool.exe", r"C:\KvTools\kvtool.exe"),
                      (system + r"\kvnotes.exe", r"System\kvnotes.exe"),
                      (unknown + r"\kvother.exe", unknown + r"\kvother.exe"),
                      ("UEME_CTLSESSION", None),
                      (r"UEME_RUNCPL:C:\Windows\System32\kvdesk.cpl", None),
                      ("Microsoft.Windows.KvNoBackslash", None)]),
                    ("{F4E57C4B-2036-45F0-A9AB-443BCFE33D9F}",
                     [(r"C:\KvTools\second.exe", r"C:\KvTools\second.exe")])):
    key = ua + "\\" + guid + r"\Count"
    for decoded, display in names:
        if display is None:
            keep(key, rot13(decoded), "binary", counter)
        else:
            put(HKCU, key, rot13(decoded), "binary", counter)
            userassist.append((key, rot13(decoded), display))
    keep(ua + "\\" + guid, "Version", "dword", 5)

# Streams and shell bags: what a clean deletes, group by group.
streams = []       # (key, name, is value)
def numbered_subkeys(key, numbers, first):
    for n in numbers:
        put(HKCU, key + "\\" + n, "NodeSlot", "dword", 7)
        if n.isdigit() and str(int(n)) == n and first <= int(n) <= 6000:
            streams.append((key, n, False))
        else:
            survivors.append((HKCU, key + "\\" + n, "NodeSlot"))
k = EXPLORER + r"\StreamMRU"
for n in ("0", "1", "17", "6000"):
    put(HKCU, k, n, "binary", bytes.fromhex("1400"))
    streams.append((k, n, True))
keep(k, "6001", "binary", bytes.fromhex("1401"))
keep(k, "007", "binary", bytes.fromhex("1402"))
keep(k, "MRUListEx", "binary", bytes.fromhex("00000000ffffffff"))
numbered_subkeys(EXPLORER + r"\Streams", ("0", "1", "Desktop"), 0)
put(HKCU, EXPLORER + r"\Streams\1\KvInner", "Settings", "binary", bytes.fromhex("08"))
for base, mru_first, bags_first in ((r"Software\Microsoft\Windows\Shell", 2, 2),
                                    (r"Software\Classes\Local Settings\Software\Microsoft"
                                     r"\Windows\Shell", 0, 2),
                                    (r"Software\Microsoft\Windows\ShellNoRoam", 0, 0)):
    # BagMRU's own values are no numbered subkeys: they stay.
    keep(base + r"\BagMRU", "0", "binary", bytes.fromhex("1400"))
    keep(base + r"\BagMRU", "MRUListEx", "binary", bytes.fromhex("00000000ffffffff"))
    numbered_subkeys(base + r"\BagMRU", ("0", "1", "2"), mru_first)
    put(HKCU, base + r"\BagMRU\2\0", "NodeSlot", "dword", 9)
    numbered_subkeys(base + r"\Bags", ("0", "1", "2", "02", "6000", "6001", "AllFolders"),
                     bags_first)
    put(HKCU, base + r"\Bags\2\Shell", "Mode", "dword", 4)

# Control values no cleaner touches.
keep(r"Software\KvControl", "Keep", "sz", "kv control: untouched")
keep(r"Software\KvControl\0", "Keep", "dword", 1)

def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'
def hexes(raw):
    return ",".join(f"{b:02x}" for b in raw)
def line(name, kind, data):
    left = "@" if name is None else quote(name)
    if kind == "sz":
        right = quote(data)
    elif kind == "dword":
        right = f"dword:{data:08x}"
    elif kind == "expand":
        right = "hex(2):" + hexes(data.encode("cp1252") + b"\0")
    elif kind == "multi":
        right = "hex(7):" + hexes(b"".join(s.encode("cp1252") + b"\0" for s in data) + b"\0")
    else:
        right = "hex:" + hexes(data)
    return f"{left}={right}"
with open(f"{work}/plants.reg", "w", encoding="cp1252", newline="\r\n") as out:
    out.write("REGEDIT4\n\n")
    for (root, key), values in keys.items():
        out.write(f"[{root}\\{key}]\n")
        for name, kind, data in values:
            out.write(line(name, kind, data) + "\n")
        out.write("\n")

with open(f"{work}/data/RecentFiles.ini", "w", encoding="cp1252", newline="\r\n") as out:
    out.write("# Programs whose recent files the open-files group clears\n"
              "KvApp\\Recent\n\nKvSeries:File:1.3\nKvDword:Item:0.2\nKvReverse:Doc:5.2\n"
              "KvBig:Entry:0.4000000000\n")
with open(f"{work}/data/mycookies.ini", "w", encoding="cp1252", newline="\r\n") as out:
    out.write("# cookies to keep\nKVKEEP.Example\n")

json.dump({"history": history, "userassist": userassist, "streams": streams,
           "survivors": survivors}, open(f"{work}/expected.json", "w"), indent=1)
print(f"planting {sum(len(v) for v in keys.values())} values in {len(keys)} keys: "
      f"{len(history)} history rows, {len(userassist)} UserAssist names, "
      f"{len(streams)} stream entries, {len(survivors)} values that stay")
PY
if ! timeout 60 wine regedit /s "$(wine winepath -w "$work/plants.reg" 2>/dev/null | tr -d '\r')" \
    >regedit.log 2>&1; then
  echo "regedit /s plants.reg failed:"; cat regedit.log; exit 1
fi

# The cache: a cookie mycookies.ini keeps (its text there in another case), one it does not,
# and a page with a local file.
keep_url='Cookie:kv@kvkeep.example/'
drop_url='Cookie:kv@kvdrop.example/'
page_url='http://kvpage.example/kv/index.html'
plant_url() { timeout 60 wine "$planter" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
plant_url "$keep_url" --cookie --expire-days 30 >/dev/null || { echo "planting $keep_url failed"; exit 1; }
plant_url "$drop_url" --cookie --expire-days 30 >/dev/null || { echo "planting $drop_url failed"; exit 1; }
page_file_win=$(plant_url "$page_url" --file '<html>kv</html>' --expire-days 30) ||
  { echo "planting $page_url failed: $page_file_win"; exit 1; }
page_file=$(wine winepath -u "$page_file_win" 2>/dev/null | tr -d '\r')
[ -f "$page_file" ] || { echo "the page's local file $page_file_win ($page_file) is missing"; exit 1; }
echo "planted; the page's local file: $page_file_win"

# --- 2. The listings ----------------------------------------------------------------------------
export_software before-list.reg || exit 1
run_cli history.json history list --json
run_cli userassist.json traces userassist --json
run_cli streams.json traces streams --json
run_cli cache.json traces cache --json
export_software before-clean.reg || exit 1
if cmp -s before-list.reg before-clean.reg; then
  echo "ok: listing changed nothing in HKCU\\Software"
else
  fail "listing changed HKCU\\Software:"
  python3 "$here/reg-compare.py" before-list.reg before-clean.reg
fi

python3 - "$work" "$keep_url" "$drop_url" "$page_url" <<'PY' || failures=$((failures + 1))
import json, sys
work, keep_url, drop_url, page_url = sys.argv[1:5]
expected = json.load(open(f"{work}/expected.json"))
failures = 0
def load(name):
    try:
        return json.load(open(f"{work}/{name}", encoding="utf-8"))
    except ValueError as error:
        print(f"FAIL: {name} is no JSON ({error}): {open(f'{work}/{name}').read()[:300]!r}")
        return None
def compare(what, want, got):
    global failures
    missing, extra = sorted(want - got), sorted(got - want)
    for item in missing:
        print(f"FAIL: {what}: missing {item}")
    for item in extra:
        print(f"FAIL: {what}: not expected {item}")
    failures += len(missing) + len(extra)
    print(f"{'ok' if not missing and not extra else 'FAIL'}: {what}: {len(want)} expected, "
          f"{len(got)} listed, {len(missing)} missing, {len(extra)} extra")

rows = load("history.json")
if rows is not None:
    groups = sorted({g for g, *_ in expected["history"]} | {r["group"] for r in rows})
    for group in groups:
        want = {(k, n) for g, k, n, _ in expected["history"] if g == group}
        got = {(r["key"], r["value"]) for r in rows if r["group"] == group}
        compare(f"history {group}", want, got)
        other_roots = {r["root"] for r in rows if r["group"] == group} - {"HKEY_CURRENT_USER"}
        if other_roots:
            print(f"FAIL: history {group}: rows of roots {sorted(other_roots)}")
            failures += 1
    listed = {(r["group"], r["key"], r["value"]): r["data"] for r in rows}
    wrong = 0
    for group, key, name, data in expected["history"]:
        got = listed.get((group, key, name), data)
        if data is not None and got != data:
            print(f"FAIL: history {group} {key} [{name}]: data {got!r}, expected {data!r}")
            wrong += 1
    print(f"{'ok' if not wrong else 'FAIL'}: history data of strings and integers "
          f"({sum(d is not None for *_, d in expected['history'])} rows checked)")
    failures += wrong

rows = load("userassist.json")
if rows is not None:
    compare("userassist", {tuple(e) for e in expected["userassist"]},
            {(r["key"], r["value"], r["display"]) for r in rows})

rows = load("streams.json")
if rows is not None:
    want = set()
    for key, name, is_value in expected["streams"]:
        want.add((key, name) if is_value else (key + "\\" + name, None))
    compare("streams", want, {(r["key"], r["value"]) for r in rows})

rows = load("cache.json")
if rows is not None:
    urls = {r["value"] for r in rows}
    for url in (keep_url, drop_url, page_url):
        if url in urls:
            print(f"ok: cache lists {url}")
        else:
            print(f"FAIL: cache does not list {url}; it lists {sorted(urls)}")
            failures += 1
sys.exit(1 if failures else 0)
PY

# --- 3. The cleans ------------------------------------------------------------------------------
run_cli history-clean.json history clean --yes --json
run_cli streams-clean.json traces streams --clean --yes --json
run_cli userassist-clean.json traces userassist --clean --yes --json
run_cli cache-clean.json traces cache --clean --yes --json
export_software after-clean.reg || exit 1
timeout 60 wine "$planter" --list '' 2>/dev/null | tr -d '\r' >cache-after.txt

python3 - "$work" "$here/reg-compare.py" "$keep_url" "$drop_url" "$page_url" <<'PY' ||
import json, sys
work, compare_script, keep_url, drop_url, page_url = sys.argv[1:6]
# The export reader of reg-compare.py: {lower-cased key: {lower-cased value name: (type, data)}}.
source = open(compare_script, encoding="utf-8").read().split("\ndef main")[0]
tools = {}
exec(compile(source, compare_script, "exec"), tools)
before = tools["load"](f"{work}/before-clean.reg")
after = tools["load"](f"{work}/after-clean.reg")
expected = json.load(open(f"{work}/expected.json"))
failures = 0
def full(key):
    return ("HKEY_CURRENT_USER\\" + key).lower()
def value(registry, key, name):
    return registry.get(full(key), {}).get(name.lower())

left = [(g, k, n) for g, k, n, _ in expected["history"]
        if value(after, k, "" if n == "(default)" else n) is not None]
for item in left:
    print(f"FAIL: still there after history clean: {item}")
print(f"{'ok' if not left else 'FAIL'}: history clean: {len(expected['history']) - len(left)} "
      f"of {len(expected['history'])} planted values gone")
failures += len(left)

left = [(k, n) for k, n, _ in expected["userassist"] if value(after, k, n) is not None]
for item in left:
    print(f"FAIL: still there after userassist clean: {item}")
print(f"{'ok' if not left else 'FAIL'}: userassist clean: {len(expected['userassist']) - len(left)}"
      f" of {len(expected['userassist'])} names gone")
failures += len(left)

def present(key, name, is_value):
    if is_value:
        return value(after, key, name) is not None
    return any(k == full(key + "\\" + name) or k.startswith(full(key + "\\" + name) + "\\")
               for k in after)
left = [(k, n) for k, n, v in expected["streams"] if present(k, n, v)]
for item in left:
    print(f"FAIL: still there after streams clean: {item}")
print(f"{'ok' if not left else 'FAIL'}: streams clean: {len(expected['streams']) - len(left)} "
      f"of {len(expected['streams'])} entries gone")
failures += len(left)

# Everything that was to stay is there with its data, shell bags 0 and 1 of the Shell key
# among it, and so is every value of the prefix the cleans had no business with.
changed = []
for root, key, name in expected["survivors"]:
    if root != "HKEY_CURRENT_USER":
        continue
    if value(after, key, name) != value(before, key, name) or value(before, key, name) is None:
        changed.append((key, name))
for item in changed:
    print(f"FAIL: changed by the cleans though it was to stay: {item}")
cleaned = {full(k) for _, k, _, _ in expected["history"]} | {full(k) for k, _, _ in expected["userassist"]}
cleaned |= {full(k) for k, _, _ in expected["streams"]}
streamed = [full(k + "\\" + n) for k, n, v in expected["streams"] if not v]
others = 0
for key, values in before.items():
    if key in cleaned or any(key == s or key.startswith(s + "\\") for s in streamed):
        continue
    if after.get(key) != values:
        changed.append((key, "*"))
        print(f"FAIL: key changed by the cleans: {key}")
    others += 1
print(f"{'ok' if not changed else 'FAIL'}: {len(expected['survivors'])} planted control values "
      f"and {others} other keys unchanged")
failures += len(changed)

# Shell bags 0 and 1 of the roaming Shell key stay; the no-roam ones go from 0.
roaming = r"Software\Microsoft\Windows\Shell"
no_roam = r"Software\Microsoft\Windows\ShellNoRoam"
for key, n, stays in [(roaming + "\\" + s, n, True) for s in ("BagMRU", "Bags") for n in "01"] + \
        [(no_roam + "\\" + s, n, False) for s in ("BagMRU", "Bags") for n in "012"]:
    there = full(key + "\\" + n) in after
    if there != stays:
        print(f"FAIL: {key}\\{n} {'is gone' if stays else 'is still there'} after streams clean")
        failures += 1
print("checked: shell bags 0 and 1 of the Shell key kept, those of ShellNoRoam gone")

# What each clean reports of itself.
reports = {}
for name in ("history-clean", "streams-clean", "userassist-clean", "cache-clean"):
    try:
        reports[name] = json.load(open(f"{work}/{name}.json", encoding="utf-8"))
    except ValueError:
        print(f"FAIL: {name} --json printed no JSON: {open(f'{work}/{name}.json').read()[:300]!r}")
        failures += 1
def check(description, condition, shown):
    global failures
    if condition:
        print(f"ok: {description}")
    else:
        print(f"FAIL: {description}; the report: {json.dumps(shown)[:600]}")
        failures += 1
report = reports.get("history-clean")
if report is not None:
    want = {(g, k, n) for g, k, n, _ in expected["history"]}
    done = {(e["group"], e["key"], e["value"]) for e in report["entries"] if e["outcome"] == "deleted"}
    check(f"history clean reports the {len(want)} planted rows deleted, six backups",
          done == want and report["not_deleted"] == 0 and len(report["backups"]) == 6 and
          report["deleted"] == len(want),
          {k: report[k] for k in ("deleted", "not_deleted", "backups")})
report = reports.get("streams-clean")
if report is not None:
    want = {(k, n) if v else (k + "\\" + n, None) for k, n, v in expected["streams"]}
    done = {(e["key"], e["value"]) for e in report["deleted"]}
    check(f"streams clean reports the {len(want)} entries deleted and a backup",
          done == want and not report["not_deleted"] and report["backup"], report)
report = reports.get("userassist-clean")
if report is not None:
    check(f"userassist clean reports {len(expected['userassist'])} deleted and a backup",
          report["deleted"] == len(expected["userassist"]) and report["not_deleted"] == 0 and
          report["backup"], report)
report = reports.get("cache-clean")
if report is not None:
    outcomes = {e["value"]: e["outcome"] for e in report["entries"]}
    check("cache clean reports the kept cookie kept, the other cookie and the page deleted",
          outcomes.get(keep_url) == "kept" and outcomes.get(drop_url) == "deleted" and
          outcomes.get(page_url) == "deleted", outcomes)

listed = {line.split("\t")[0] for line in open(f"{work}/cache-after.txt", encoding="utf-8")
          if line.strip()}
if listed == {keep_url}:
    print("ok: the cache holds the kept cookie and nothing else")
else:
    print(f"FAIL: after cache clean the cache holds {sorted(listed)}; expected only {keep_url}")
    failures += 1
sys.exit(1 if failures else 0)
PY
  failures=$((failures + 1))
if [ -e "$page_file" ]; then
  fail "the page's local file is still there: $page_file"
else
  echo "ok: the page's local file is deleted"
fi

# --- 4. Restore every backup --------------------------------------------------------------------
ls data/Backup >backups.txt 2>/dev/null
echo "backups written: $(tr '\n' ';' <backups.txt)"
for group in "Execute" "Map a network drive" "Find files-computers" "Open files" \
    "Internet Explorer URLs" "Application Compatibility"; do
  grep -qxF "$group.reg" backups.txt || fail "no backup \"$group.reg\""
done
grep -q '^Explorer streams-.*\.reg$' backups.txt || fail "no backup \"Explorer streams-<date>-<time>.reg\""
[ "$(grep -c '\.reg$' backups.txt)" -ge 8 ] || fail "fewer than eight backups"
while IFS= read -r name; do
  case "$name" in *.reg) run_cli "restore-$name.out" backups restore "$name" ;; esac
done <backups.txt
export_software after-restore.reg || exit 1
if cmp -s before-clean.reg after-restore.reg; then
  echo "ok: HKCU\\Software after the restores is byte for byte the export before the cleans"
else
  fail "HKCU\\Software after the restores differs from the export before the cleans:"
  python3 "$here/reg-compare.py" before-clean.reg after-restore.reg
  diff <(iconv -f UTF-16LE -t UTF-8 before-clean.reg | tr -d '\r') \
       <(iconv -f UTF-16LE -t UTF-8 after-restore.reg | tr -d '\r') | head -40
fi

echo "run time: $((SECONDS - started)) s"
if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "all passed"
