#!/usr/bin/env bash
# Installs a build into a scratch folder and checks what the desktop reads:
# the menu entry and the AppStream metainfo validate, and the entry starts
# the installed program by its full path.
# Usage: check-install.sh BUILD_DIR INSTALLED_DATADIR
set -euo pipefail
build=$1
datadir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

DESTDIR=$scratch cmake --install "$build" >/dev/null
entry=$scratch$datadir/applications/quillon.desktop
metainfo=$scratch$datadir/metainfo/io.github.quillon.Quillon.metainfo.xml

desktop-file-validate "$entry"
appstreamcli validate --no-net "$metainfo" >/dev/null

exec_line=$(sed -n 's/^Exec=//p' "$entry")
case $exec_line in
  /*) ;;
  *) echo "Exec is not a full path: $exec_line" >&2; exit 1 ;;
esac
program=${exec_line%% *}
if [ ! -x "$scratch$program" ]; then
  echo "Exec names $program, which the install did not put there" >&2
  exit 1
fi
for size in 16 32 48 256; do
  [ -f "$scratch$datadir/icons/hicolor/${size}x${size}/apps/quillon.png" ] || {
    echo "icon of ${size}x${size} missing" >&2; exit 1; }
done
grep -qx 'StartupWMClass=Quillon' "$entry" || { echo "StartupWMClass missing" >&2; exit 1; }
echo "installed entry, metainfo and program check out"
