#!/usr/bin/env bash
# Each folder includes only headers of its own layer and the layers below.
#   includes.sh SOURCE-DIR
set -uo pipefail
cd "$1"
# folder, then the folders whose headers it must not include
rules=(
  "platform:config/ keys/ pads/ joystick/ motion/ module/ tools/"
  "config/xml:config/cfg keys/ pads/ joystick/ motion/ module/ tools/"
  "keys:config/cfg pads/ joystick/ motion/ module/ tools/"
  "pads:config/cfg joystick/ motion/ module/ tools/"
  "joystick:config/cfg pads/ motion/ module/ tools/"
  "motion:config/cfg pads/ joystick/ module/ tools/"
  "module/views:config/cfg module/controller module/mod_host tools/"
  "config:module/controller module/mod_host tools/"
  "module:tools/"
)
bad=0
for rule in "${rules[@]}"; do
  folder="${rule%%:*}"
  [[ -d "$folder" ]] || continue
  for banned in ${rule#*:}; do
    # config/ holds config/xml: only the store's own files are checked there.
    files=$(find "$folder" -name '*.h' -o -name '*.cpp' | { [[ "$folder" == config ]] && grep -v '^config/xml/' || cat; })
    [[ -n "$files" ]] || continue
    hits=$(grep -Hn "#include \"$banned" $files)
    if [[ -n "$hits" ]]; then
      echo "$folder must not include $banned:"; echo "$hits"; bad=1
    fi
  done
done
[[ $bad -eq 0 ]] && echo "includes: every folder includes only its own layer and the layers below"
exit $bad
