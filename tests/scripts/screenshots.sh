#!/usr/bin/env bash
# The screenshot program writes a picture of every window: the main window,
# its panels and pop-ups, and each dialog, the per-printer dialogs filled
# from the printer, the upload and schedule windows, report selection and
# the print preview. Each is a PNG file of its own. It takes one folder, and
# refuses what it does not know with its usage and exit code 2.
set -euo pipefail
build=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=offscreen

# Arguments, exit code, where the usage goes (or none): nothing is written.
program=$(cd "$build" && pwd)/bin/vantrel-screenshots
cases=(
  "--help|0|stdout"
  "-h|0|stdout"
  "--bogus|2|stderr"
  "-x pictures|2|stderr"
  "--help-all|2|stderr"
  "one two|2|stderr"
)
failed=0
for case in "${cases[@]}"; do
  IFS='|' read -r args code usage <<< "$case"
  mkdir "$work/args"
  status=0
  # shellcheck disable=SC2086 # the arguments split at spaces
  (cd "$work/args" && timeout 60 "$program" $args > ../out 2> ../err) || status=$?
  for stream in stdout stderr; do
    file=$work/out; [ "$stream" = stderr ] && file=$work/err
    if [ "$stream" = "$usage" ]; then
      grep -q '^Usage: .*vantrel-screenshots \[options\] \[folder\]$' "$file" || { echo "$args: no usage on $stream"; failed=1; }
    elif [ -s "$file" ]; then
      echo "$args: unexpected $stream:"; cat "$file"; failed=1
    fi
  done
  [ "$status" = "$code" ] || { echo "$args: exit code $status, not $code"; failed=1; }
  [ -z "$(ls -A "$work/args")" ] || { echo "$args: wrote $(ls -A "$work/args")"; failed=1; }
  rm -rf "$work/args"
done
[ "$failed" = 0 ] || exit 1

if ! timeout 240 "$program" "$work/pictures" > "$work/log" 2>&1; then
  echo "vantrel-screenshots failed:"; cat "$work/log"; exit 1
fi

expected=(
  main main-profile-panel main-upload-panel grid-popup
  community-names profile delete-profile email-configuration address-book recipient-selection filter
  setup-general setup-tcpip setup-snmp setup-printer setup-email
  calibration-indexing calibration-top-of-form memory diagnostics
  upload schedule view-schedule report-selection print-preview
  relay-agents tqx-editor telnet about log log-popup
)
missing=0
for name in "${expected[@]}"; do
  file=$work/pictures/$name.png
  if [ ! -s "$file" ] || [ "$(head -c 4 "$file" | tail -c 3)" != "PNG" ]; then
    echo "no picture: $name.png"
    missing=1
  fi
done
# The per-printer dialogs were filled from the printer, not left waiting; the
# print preview shows its whole tool bar and page; the about window shows the
# staged picture and text.
problems='no answer from the printer\|no print preview came up\|preview: the tool bar or the page is cut'
problems+='\|about: no picture or no text'
if grep -q "$problems" "$work/log"; then
  grep "$problems" "$work/log"
  missing=1
fi
if [ "$missing" != 0 ]; then
  cat "$work/log"; exit 1
fi
echo "all ${#expected[@]} pictures written"
