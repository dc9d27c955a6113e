# Installs the Debian packages the project needs, only when some are missing.
# Sourced by run.sh and test.sh; zeb_install_deps run|test.

ZEB_DEPS_RUN="cmake ninja-build g++ nasm pkg-config libsdl2-dev libpng-dev zlib1g-dev libinih-dev libarchive-dev"
ZEB_DEPS_TEST="$ZEB_DEPS_RUN libx11-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils
  gcc-mipsel-linux-gnu binutils-mipsel-linux-gnu clang-14 libclang-rt-14-dev valgrind"

zeb_install_deps() {
  local wanted missing="" p
  if [ "$1" = test ]; then wanted=$ZEB_DEPS_TEST; else wanted=$ZEB_DEPS_RUN; fi
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
}
