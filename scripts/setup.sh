#!/usr/bin/env bash
# Installs what the build and the tests need on Debian, when it is missing.
#   scripts/setup.sh            the native build: the module, the host tool
#                               and the test programs (the demo needs no more)
#   scripts/setup.sh --tests    also what the tests run with: Xvfb, Chromium,
#                               QEMU and a kernel, clang for fuzzing, man
#   scripts/setup.sh --win32    the tests, and the Windows cross compiler and Wine
set -euo pipefail

tests=0
win32=0
case "${1:-}" in
  --tests) tests=1 ;;
  --win32) tests=1 win32=1 ;;
  "") ;;
  *) echo "usage: scripts/setup.sh [--tests|--win32]" >&2; exit 2 ;;
esac

want=(cmake ninja-build g++ pkg-config python3 libxml2-dev googletest libgtest-dev libbenchmark-dev)
# The X11 output: XTest, the desktop's event sounds.
want+=(libx11-dev libxtst-dev libcanberra-dev)
# The keyboard layout of the Linux outputs (xkbcommon, with the X display's
# keymap read over XCB), and the uinput output (libevdev).
want+=(libxkbcommon-dev libxkbcommon-x11-dev libx11-xcb-dev xkb-data libevdev-dev)
# The host tool's handset page (--serve): Boost.Beast, the QR code, JSON.
want+=(libboost-dev libqrencode-dev nlohmann-json3-dev)
if [[ $tests -eq 1 ]]; then
  # The X11 tests: Xvfb, a small window manager, xprop, setxkbmap; a locale
  # with a decimal comma.
  want+=(xvfb evilwm x11-utils x11-xkb-utils locales)
  # Packages and the manual: dpkg-shlibdeps names the .deb's dependencies, man checks the page.
  want+=(dpkg-dev man-db)
  want+=(clang libclang-rt-14-dev)  # the fuzz preset: libFuzzer and the sanitizer runtimes of clang
  # The uinput tests in a guest with /dev/uinput: QEMU, Debian's kernel (into
  # /boot, its modules under /lib/modules) and a static busybox for the
  # guest's initramfs (scripts/vm-run.sh).
  want+=(qemu-system-x86 linux-image-amd64 busybox-static cpio kmod util-linux)
  # The handset page's browser tests.
  want+=(chromium)
  command -v npm >/dev/null || want+=(nodejs npm)
fi
if [[ $win32 -eq 1 ]]; then
  want+=(g++-mingw-w64-i686 wine wine32:i386)
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
if [[ ${#missing[@]} -gt 0 ]]; then
  if printf '%s\n' "${missing[@]}" | grep -q ':i386'; then
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  fi
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

[[ $tests -eq 1 ]] || exit 0

# A locale with a decimal comma, for the test that numbers read the same
# whatever locale the host has set.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "generating the de_DE.UTF-8 locale" >&2
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

# The browser test drives the system Chromium through puppeteer-core, in a
# folder of its own.
test_folder="$(cd "$(dirname "$0")/../tests/handset" && pwd)"
if [[ ! -d "$test_folder/node_modules/puppeteer-core" ]]; then
  echo "installing puppeteer-core for the handset page test" >&2
  (cd "$test_folder" && npm ci --no-audit --no-fund --loglevel=error)
fi
