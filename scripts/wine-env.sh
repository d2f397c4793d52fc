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
    # The desktop that wineboot started has no graphics driver, so windows
    # cannot be made on it: end that server, the next one reads the setting.
    timeout 60 wineserver -k >/dev/null 2>&1 || true
    timeout 60 wineserver -w >/dev/null 2>&1 || true
    touch "$WINEPREFIX/.inputmap-ready"
  fi
  # A server that stays up, with Wine's services started away from any
  # caller's output: later runs start in a fraction of a second.
  wineserver -p >/dev/null 2>&1 || true
  timeout 120 wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}
