#!/usr/bin/env bash
# scripts/fuzz takes SECONDS or --runs N; anything else must stop at once, before the build,
# with a message (a word taken as a time once ran the fuzzers without end).
set -u
script="$1/scripts/fuzz"
fail=0
expect() {
  local want="$1" text="$2"
  shift 2
  local out code
  out="$(timeout 10 bash "$script" "$@" 2>&1)"
  code=$?
  if [ "$code" != "$want" ] || [[ "$out" != *"$text"* ]]; then
    echo "scripts/fuzz $*: exit $code, wanted $want with '$text'; said: $out"
    fail=1
  fi
}
expect 0 "usage: scripts/fuzz" --help
expect 0 "--runs N" -h
for bad in "--runs" "--runs x" "--runs 0" "--runs -3" "abc" "0" "1.5" "99999999999" "-5" \
  "--seconds 5" "10 20"; do
  # shellcheck disable=SC2086
  expect 2 "try: scripts/fuzz --help" $bad
done
exit $fail
