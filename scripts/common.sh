# Shared by the set-up commands: make sure the Debian packages are there, then configure and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ZEB_BUILD_DIR:-$ROOT/build}"

ensure_packages() {
  local missing=()
  while read -r pkg; do
    [ -n "$pkg" ] || continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < "$ROOT/scripts/packages.txt"
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing packages. Run:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
}

build_all() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEB_WERROR="${ZEB_WERROR:-OFF}" >/dev/null
  cmake --build "$BUILD"
}

# The web engine: emscripten's own toolchain in a build directory of its own, then the sample's folder.
build_web() {
  export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
  local web="$BUILD/web-engine"
  [ -f "$web/build.ninja" ] || emcmake cmake -S "$ROOT/frontends/web" -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$web"
  cmake --build "$BUILD" --target web_ZEB-29
}
