#!/usr/bin/env bash
# Installs the Release build into a temporary folder and checks what an install puts in place: the
# files it writes, the desktop entry and the AppStream metadata against their validators, the icons'
# sizes, the manual page's rendering, and that the installed program runs.
#   scripts/check-install.sh [BUILD FOLDER, default build/release]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
jobs=${JOBS:-2}

bash "$root/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target quillon quillon_desktop_files -j "$jobs"

staging=$(mktemp -d /tmp/quillon-install-XXXXXX)
trap 'rm -rf "$staging"' EXIT
DESTDIR="$staging" cmake --install "$build" >/dev/null
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
installed="$staging$prefix"

echo "cmake --install writes (under $prefix):"
(cd "$installed" && find . -type f -printf '  %P\n' | sort)

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

expected=(bin/quillon share/quillon/help/Quillon.htm share/applications/quillon.desktop
          share/metainfo/org.quillon.Quillon.metainfo.xml share/man/man1/quillon.1)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/quillon.png")
done
for file in "${expected[@]}"; do
  [ -s "$installed/$file" ] || fail "$file is missing"
done

desktop-file-validate "$installed/share/applications/quillon.desktop" || fail "the desktop entry"
grep -qx 'Exec=quillon %u' "$installed/share/applications/quillon.desktop" || fail "the desktop entry's Exec"
grep -qx 'MimeType=x-scheme-handler/irc;x-scheme-handler/ircs;' "$installed/share/applications/quillon.desktop" ||
  fail "the desktop entry's irc:// and ircs:// handlers"
appstreamcli validate --no-net "$installed/share/metainfo/org.quillon.Quillon.metainfo.xml" || fail "the metainfo"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 16 22 24 32 48 64 128 256; do
  icon="$installed/share/icons/hicolor/${size}x${size}/apps/quillon.png"
  [ -f "$icon" ] || continue
  read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is no PNG"
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$icon is ${width}x${height}"
done

page="$installed/share/man/man1/quillon.1"
if command -v man >/dev/null; then
  rendered=$(MANWIDTH=80 man -l "$page" 2>"$staging/man.err") || fail "man -l"
  [ ! -s "$staging/man.err" ] || fail "man -l complains: $(cat "$staging/man.err")"
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS LINKS; do
    grep -q "^$heading" <<<"$rendered" || fail "the manual page has no $heading"
  done
elif command -v groff >/dev/null; then
  groff -man -Tutf8 -ww -z "$page" 2>"$staging/groff.err" || fail "groff"
  [ ! -s "$staging/groff.err" ] || fail "groff complains: $(cat "$staging/groff.err")"
else
  for line in '.TH QUILLON 1' '.SH NAME' '.SH SYNOPSIS' '.SH OPTIONS'; do
    grep -q "^$line" "$page" || fail "the manual page has no $line"
  done
fi

version=$("$installed/bin/quillon" --version) || fail "the installed program does not run"
[[ "$version" == Quillon\ * ]] || fail "the installed program says \"$version\""

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "The install checks out: ${#expected[@]} files, the desktop entry and metainfo valid, the manual page renders."
