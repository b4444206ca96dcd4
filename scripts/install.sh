#!/usr/bin/env bash
# Builds Quillon (Release) and installs it as a desktop program under PREFIX (default /usr/local):
# the program, its help, the desktop entry that handles irc:// links, the icons, the AppStream
# metadata and the manual page. Installs missing packages first (with apt-get, as root or through
# sudo); the install itself goes through sudo when PREFIX is not writable.
#   scripts/install.sh [PREFIX]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-/usr/local}
build="$root/build/release"
jobs=${JOBS:-2}
case "$prefix" in
  /*) ;;
  *) prefix="$(pwd)/$prefix" ;;
esac

bash "$root/scripts/install-deps.sh"
# The prefix is compiled in (the installed program looks for its help there), so it is configured,
# not only given to the install step.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$build" --target quillon quillon_desktop_files -j "$jobs"

as_root=()
probe="$prefix"
while [ ! -e "$probe" ]; do
  probe=$(dirname "$probe")
done
if [ ! -w "$probe" ] && [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
"${as_root[@]}" cmake --install "$build"

# Menus and icon themes read caches where the desktop keeps them; a missing tool only means the
# desktop notices the new files a little later.
if command -v update-desktop-database >/dev/null; then
  "${as_root[@]}" update-desktop-database -q "$prefix/share/applications" || true
fi
if command -v gtk-update-icon-cache >/dev/null && [ -f "$prefix/share/icons/hicolor/index.theme" ]; then
  "${as_root[@]}" gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" || true
fi

echo "Quillon is installed under $prefix: start it from the menu or with $prefix/bin/quillon."
echo "To open irc:// links with it by default: xdg-mime default quillon.desktop x-scheme-handler/irc"
