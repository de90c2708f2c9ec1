#!/usr/bin/env bash
# Makes sure the Debian packages a task needs are installed.
#   tools/deps.sh demo   what building and running the door needs
#   tools/deps.sh test   what building and running every test needs
# As root the missing packages are installed with apt-get; otherwise the
# exact apt-get line is printed and the script fails.
set -euo pipefail

build_packages=(cmake g++ make pkg-config libncurses-dev libsdl2-dev zlib1g-dev liblzma-dev nlohmann-json3-dev)
demo_packages=(zip unzip arj unar jlha-utils 7zip console-data)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev zip unzip arj jlha-utils arc unar 7zip
               clang libclang-rt-14-dev tmux console-setup-linux console-data socat)

case "${1:-}" in
  demo) wanted=("${build_packages[@]}" "${demo_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: tools/deps.sh demo|test" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
