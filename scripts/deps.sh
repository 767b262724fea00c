#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present. As root it
# installs what is missing; otherwise it names the packages and fails.
# With the argument "fuzz" it also makes sure of what fuzzing needs; with
# "package", what scripts/package.sh needs to build and check the .deb.
set -euo pipefail

# mandoc lints the manual pages in the test suite.
packages=(cmake g++ make libsqlite3-dev libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev libssl-dev ccache tmux
          mandoc)
case "${1:-}" in
  # scripts/fuzz.sh builds with clang and its libFuzzer runtime.
  fuzz) packages+=(clang libclang-rt-dev) ;;
  # dpkg-shlibdeps computes the dependencies; lintian checks the result.
  package) packages+=(dpkg-dev lintian) ;;
  "") ;;
  *) echo "deps.sh: unknown argument '$1' (use fuzz, package or nothing)" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
