#!/usr/bin/env bash
# Builds the .deb of this build, unpacks it into a fresh root and plays the
# demo from the installed files only: the installed tool finds the installed
# module, the page and the manual are where the package says.
#   deb.sh BUILD-DIR
set -uo pipefail
build="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$root/out" >"$root/cpack.log" 2>&1) || { cat "$root/cpack.log"; fail "cpack"; }
deb="$(ls "$root"/out/*.deb 2>/dev/null | head -1)"
[[ -f "$deb" ]] || fail "no .deb made"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libxml2 libqrencode libx11; do
  [[ "$depends" == *"$lib"* ]] || fail "the package's Depends lacks $lib: $depends"
done
dpkg-deb -x "$deb" "$root/fs" || fail "dpkg-deb -x"

usr="$root/fs/usr"
for file in bin/inputmap-host lib/libinputmap.so share/inputmap/handset-page/index.html \
            share/man/man1/inputmap-host.1 share/doc/inputmap/docs/settings.md share/doc/inputmap/examples/demo.xml; do
  [[ -e "$usr/$file" ]] || fail "the package has no /usr/$file"
done

examples="$usr/share/doc/inputmap/examples"
read -r -a args <"$examples/demo.args"
actual="$(cd "$examples" && "$usr/bin/inputmap-host" "${args[@]}" demo.xml demo.session 2>&1; echo "exit $?")"
if [[ "$actual" != "$(cat "$examples/demo.expected")" ]]; then
  echo "FAIL: the installed demo printed other lines than demo.expected:"
  diff <(cat "$examples/demo.expected") <(echo "$actual") | head -20
  exit 1
fi
echo "deb: $(basename "$deb") installs and plays the demo from /usr (Depends: $depends)"
