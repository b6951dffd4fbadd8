#!/usr/bin/env bash
# The screenshot program writes a picture of every window: the main window,
# its panels and pop-ups, and each dialog, the per-printer dialogs filled
# from the printer, the upload and schedule windows, report selection and
# the print preview. Each is a PNG file of its own.
set -euo pipefail
build=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=offscreen

if ! timeout 240 "$build/bin/vantrel-screenshots" "$work/pictures" > "$work/log" 2>&1; then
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
# The per-printer dialogs were filled from the printer, not left waiting.
if grep -q 'no answer from the printer\|no print preview came up' "$work/log"; then
  grep 'no answer from the printer\|no print preview came up' "$work/log"
  missing=1
fi
if [ "$missing" != 0 ]; then
  cat "$work/log"; exit 1
fi
echo "all ${#expected[@]} pictures written"
