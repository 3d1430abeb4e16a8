#!/usr/bin/env bash
# Installs the Debian packages that a task needs, when they are missing and we run as root.
# Anyone else is told the exact command. The set is the first argument:
#   build    the programs only (make run, make install)
#   package  the programs and the Debian package from debian/ (make package: debhelper, lintian)
#   all      everything: tests, sanitizers, fuzzing, lint, benchmarks (the default)
set -euo pipefail

build=(cmake ninja-build g++ pkg-config libutf8proc-dev)
package=("${build[@]}" dpkg-dev debhelper lintian file)
all=("${package[@]}" clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev
     libvterm-dev faketime bible-kjv fortune-mod clang-tidy cppcheck man-db groff-base
     python3 bash-completion acl attr strace util-linux)

case "${1:-all}" in
  build) packages=("${build[@]}") ;;
  package) packages=("${package[@]}") ;;
  all) packages=("${all[@]}") ;;
  *) echo "usage: $0 [build|package|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
