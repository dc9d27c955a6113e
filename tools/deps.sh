# Installs the Debian packages the project needs, only when some are missing.
# Sourced by run.sh, test.sh and web.sh; zeb_install_deps run|test|web.

ZEB_DEPS_RUN="cmake ninja-build g++ nasm pkg-config libsdl2-dev libpng-dev zlib1g-dev libinih-dev libarchive-dev
  libx11-dev retroarch-dev"
ZEB_DEPS_TEST="$ZEB_DEPS_RUN libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils
  gcc-mipsel-linux-gnu binutils-mipsel-linux-gnu clang-14 libclang-rt-14-dev valgrind"

# The web page (web.sh) and its tests; installed without the packages they
# only recommend (for chromium, a desktop's worth).
ZEB_DEPS_WEB="cmake ninja-build nasm emscripten nodejs python3"
ZEB_DEPS_BROWSER="chromium"

zeb_missing() {
  local p missing=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  echo "$missing"
}

zeb_install_deps() {
  local missing lean
  case "$1" in
    test)
      missing=$(zeb_missing $ZEB_DEPS_TEST)
      lean=$(zeb_missing $ZEB_DEPS_WEB $ZEB_DEPS_BROWSER) ;;
    web)
      missing=""
      lean=$(zeb_missing $ZEB_DEPS_WEB) ;;
    *)
      missing=$(zeb_missing $ZEB_DEPS_RUN)
      lean="" ;;
  esac
  [ -z "$missing$lean" ] && return 0
  echo "Installing:$missing$lean"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  if [ -n "$missing" ]; then DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing || return 1; fi
  if [ -n "$lean" ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $lean || return 1
  fi
}

# The libretro frontend our core is tested in. Debian's retroarch depends on
# libretro-core-info, the info files of every packaged core, this console's
# among them, which we must never have on the machine: an empty package of
# ours takes its place (held, so apt never swaps the real one in).
zeb_install_retroarch() {
  dpkg-query -W -f='${Status}' retroarch 2>/dev/null | grep -q "install ok installed" && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if ! dpkg-query -W -f='${Status}' libretro-core-info 2>/dev/null | grep -q "install ok installed"; then
    local stub
    stub=$(mktemp -d) || return 1
    mkdir -p "$stub/pkg/DEBIAN"
    cat > "$stub/pkg/DEBIAN/control" <<'CONTROL'
Package: libretro-core-info
Version: 999:0+zebwin
Architecture: all
Maintainer: zebwin <zebwin@localhost>
Description: empty stand-in for the info files of libretro cores
 zebwin's tests run retroarch with zebwin's own core and info file only.
CONTROL
    dpkg-deb --build --root-owner-group "$stub/pkg" "$stub/libretro-core-info.deb" >/dev/null &&
      $sudo dpkg -i "$stub/libretro-core-info.deb" >/dev/null || { rm -rf "$stub"; return 1; }
    rm -rf "$stub"
    $sudo apt-mark hold libretro-core-info >/dev/null
  fi
  echo "Installing: retroarch"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends retroarch
}
