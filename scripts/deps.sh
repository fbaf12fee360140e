# Debian packages the build, the tests and the demo board need; sourced by the other scripts.
# Installs what is missing when run as root (as CI is); otherwise says what is missing and stops.
TW_PACKAGES="cmake ninja-build g++ libgtest-dev libgmock-dev clang libclang-rt-14-dev libvterm-dev lrzsz 7zip unzip zip multimail"

tw_ensure_packages() {
  local missing=""
  for p in $TW_PACKAGES "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing missing packages:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq $missing >/dev/null || { echo "apt-get install failed" >&2; exit 1; }
  else
    echo "Missing Debian packages:$missing" >&2
    echo "Install them with: sudo apt-get install$missing" >&2
    exit 1
  fi
}
