#!/usr/bin/env bash
# End to end under Wine: host symbolic links to folders planted in drive_c, which Windows
# programs see as reparse points (a Windows program cannot make one under Wine), handed to the
# Win32 link cases of the unit tests: listed as themselves, never deleted through. The script
# then checks on the host that every target is whole, and that a recycled link is either still
# in its place (refused) or in the recycle bin (the host's freedesktop trash, where Wine puts
# it) as a link.
# Usage: WINEPREFIX=PREFIX tests/e2e/wine-links.sh PATH/TO/kestrover_tests.exe
set -uo pipefail
tests="$1"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
: "${WINEPREFIX:?WINEPREFIX names the prefix the tests run in}"
fixture_name="kestrover-links-$$"
fixture="$WINEPREFIX/drive_c/$fixture_name"
trash="${XDG_DATA_HOME:-$HOME/.local/share}/Trash"
recycled=""
cleanup() {
  rm -rf "$fixture"
  if [ -n "$recycled" ]; then rm -rf "$trash/files/$recycled" "$trash/info/$recycled.trashinfo"; fi
}
trap cleanup EXIT

mkdir -p "$fixture/target" "$fixture/empty" "$fixture/tree"
printf kept >"$fixture/target/file.txt"
printf inner >"$fixture/tree/inner.txt"
ln -s ../target "$fixture/tree/link"
ln -s target "$fixture/top link"
ln -s empty "$fixture/empty link"
ln -s target "$fixture/recycled link"

status=0
KESTROVER_LINK_FIXTURE="C:\\$fixture_name" wine "$tests" --gtest_brief=1 \
  --gtest_filter='Win32LinkTest.*' || status=1

[ "$(cat "$fixture/target/file.txt" 2>/dev/null)" = kept ] || { echo "the target's file is gone"; status=1; }
[ -d "$fixture/empty" ] && [ ! -L "$fixture/empty" ] || { echo "the empty target folder is gone"; status=1; }
[ ! -e "$fixture/tree/inner.txt" ] || { echo "tree\\inner.txt was not deleted"; status=1; }
# Wine's bin would take the link's target, so the link is refused and stays; a bin that takes
# it must hold the link itself.
info=$(grep -lE "^Path=.*/$fixture_name/recycled(%20| )link\$" "$trash"/info/*.trashinfo 2>/dev/null | head -1)
if [ -n "$info" ]; then
  recycled=$(basename "$info" .trashinfo)
  [ -L "$trash/files/$recycled" ] || { echo "the bin holds the link's target, not the link"; status=1; }
elif [ ! -L "$fixture/recycled link" ]; then
  echo "the recycled link is neither in its place nor in the bin"; status=1
fi
[ $status -eq 0 ] && echo "links never deleted or recycled through"
exit $status
