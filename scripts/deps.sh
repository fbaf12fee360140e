# What the build, the demo, the tests and the fuzz runs need; sourced by the other scripts.
#   tw_ensure demo|test|fuzz [debian-package...]
# Each need is checked by what it gives (a command, a header, a library), not by a package
# name. What is missing is installed with apt where apt exists and we are root (as in CI);
# otherwise the script names what is missing and stops. TW_SKIP_DEPS=1 skips all of this.
#
# One need per line: "CHECK|DEBIAN PACKAGE(S)"; CHECK is cmd:NAME (any of NAME1/NAME2),
# header:FILE (found by the C++ compiler), lib:NAME (links with -lNAME) or link:FLAGS (a
# program links with those flags).
TW_NEEDS_BUILD=(
  "cmd:cmake|cmake"
  "cmd:ninja|ninja-build"
  "cmd:c++|g++"
  "header:zlib.h|zlib1g-dev"
)
TW_NEEDS_DEMO=(
  "cmd:7zz/7z|TW_7ZIP"
  "cmd:sz|lrzsz"
)
TW_NEEDS_TEST=(
  "header:gtest/gtest.h|libgtest-dev"
  "header:gmock/gmock.h|libgmock-dev"
  "header:vterm.h|libvterm-dev"
  "lib:vterm|libvterm-dev"
  "cmd:7zz/7z|TW_7ZIP"
  "cmd:sz|lrzsz"
  "cmd:rz|lrzsz"
  "cmd:unzip|unzip"
  "cmd:zip|zip"
  "cmd:mm|multimail"
  "cmd:groff|groff-base"
  "cmd:man|man-db"
  "cmd:sshd|openssh-server"
  "cmd:ssh|openssh-client"
)
TW_NEEDS_FUZZ=(
  "cmd:clang++|clang"
  "link:-fsanitize=fuzzer|libclang-rt-14-dev"
)

tw_probe() {
  local kind=${1%%:*} what=${1#*:}
  case $kind in
    cmd)
      local name IFS=/
      for name in $what; do command -v "$name" >/dev/null 2>&1 && return 0; done
      return 1 ;;
    header) echo "#include <$what>" | ${CXX:-c++} -x c++ -E - >/dev/null 2>&1 ;;
    lib) echo 'int main() {}' | ${CXX:-c++} -x c++ - -o /dev/null "-l$what" >/dev/null 2>&1 ;;
    link)
      echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        clang++ -x c++ - -o /dev/null $what >/dev/null 2>&1 ;;
  esac
}

# Debian 12 and Ubuntu 24.04 have 7-Zip itself (7zz); Debian 11 and Ubuntu 22.04 only p7zip (7z).
tw_debian_package() {
  if [ "$1" = TW_7ZIP ]; then
    if [ -n "$(apt-cache policy 7zip 2>/dev/null | sed -n 's/^ *Candidate: *//p' | grep -v none)" ]; then
      echo 7zip
    else
      echo p7zip-full
    fi
  else
    echo "$1"
  fi
}

# The Debian packages for the missing needs' packages, each once.
tw_debian_packages() {
  local debs="" p d
  for p in "$@"; do
    d=$(tw_debian_package "$p")
    case " $debs " in *" $d "*) ;; *) debs="$debs $d" ;; esac
  done
  echo "$debs"
}

tw_ensure() {
  [ "${TW_SKIP_DEPS:-0}" = 1 ] && return 0
  local what=$1
  shift
  local needs=("${TW_NEEDS_BUILD[@]}")
  case $what in
    demo) needs+=("${TW_NEEDS_DEMO[@]}") ;;
    test) needs+=("${TW_NEEDS_TEST[@]}") ;;
    fuzz) needs+=("${TW_NEEDS_FUZZ[@]}") ;;
  esac
  local need missing="" packages=""
  for need in "${needs[@]}"; do
    # The compiler first: headers and libraries are probed with it.
    tw_probe "${need%%|*}" || { missing="$missing ${need%%|*}"; packages="$packages ${need#*|}"; }
  done
  local p
  for p in "$@"; do
    if command -v dpkg-query >/dev/null 2>&1; then
      dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && continue
    fi
    missing="$missing package:$p"
    packages="$packages $p"
  done
  [ -z "$missing" ] && return 0

  if command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    echo "Installing what is missing:$missing"
    apt-get update -qq || { echo "apt-get update failed" >&2; exit 1; }
    local debs
    # shellcheck disable=SC2086
    debs=$(tw_debian_packages $packages)
    # shellcheck disable=SC2086
    apt-get install -y -qq $debs >/dev/null || { echo "apt-get install$debs failed" >&2; exit 1; }
    return 0
  fi
  echo "Missing:$missing" >&2
  if command -v apt-get >/dev/null 2>&1; then
    # shellcheck disable=SC2086
    echo "Install them with: sudo apt-get install$(tw_debian_packages $packages)" >&2
  else
    echo "Install them with your system's packages (README: \"Other systems\"), or set TW_SKIP_DEPS=1." >&2
  fi
  exit 1
}

# The test suite's needs and, by name, any extra Debian packages (the benchmarks').
tw_ensure_packages() { tw_ensure test "$@"; }
