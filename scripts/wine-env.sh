# Sourced: a headless Wine for the Windows build's tests. The prefix is made
# once per build folder; a crash exits at once instead of opening a debugger.
export WINEARCH=win32 WINEDEBUG=-all
export WINEPREFIX="${INPUTMAP_WINEPREFIX:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/win32/wineprefix}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winealsa.drv,winepulse.drv=d;winebus.sys=d"
unset DISPLAY

wine_prepare() {
  if [[ ! -f "$WINEPREFIX/.inputmap-ready" ]]; then
    mkdir -p "$WINEPREFIX"
    timeout 300 wineboot -i >/dev/null 2>&1 || true
    timeout 120 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    touch "$WINEPREFIX/.inputmap-ready"
  fi
  wineserver -p 2>/dev/null || true  # stays up: later runs start fast
}
