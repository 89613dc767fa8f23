#!/usr/bin/env bash
# The checker passes our library and fails each faulty one with the line
# that names its fault.
set -uo pipefail
bin=$1
fail=0
expect() {  # library, exit status, line that must appear
  local out status
  out=$("$bin/velarix-check" "$bin/$1" --no-timing)
  status=$?
  if [ "$status" -ne "$2" ] || ! grep -qF -- "$3" <<<"$out"; then
    echo "velarix-check $1: status $status, expected $2 and the line: $3"
    echo "$out"
    fail=1
  fi
}
expect libvelarix.so 0 " 0 failed"
expect libvelarix_overrun.so 1 "FAIL SkinWhiteningUseColorBalance: touches nothing outside its buffers"
expect libvelarix_source.so 1 "FAIL SkinWhiteningUseLogCurve: leaves the source and the mask untouched"
expect libvelarix_maskhole.so 1 "FAIL GetSkinRawArea: writes every mask byte"
expect libvelarix_partial.so 1 "FAIL exports SkinWhiteningUseWhiteMask"
exit $fail
