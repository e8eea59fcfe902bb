#!/usr/bin/env bash
# xvfb-run on a display number of its own: xvfb-run ARG...
# xvfb-run -a takes the first number without an X server's lock, and tests
# started together took the same one: the later server failed or took the
# other's authorization ("Authorization required", "Unable to initialize
# GTK+"). A number is ours once we make its directory below, which only one
# process can; one whose owner has ended is taken back.
n=99
while :; do
  claim=/tmp/.praxo-xvfb-$n
  if [ ! -e "/tmp/.X$n-lock" ] && mkdir "$claim" 2> /dev/null; then
    echo $$ > "$claim/pid"
    break
  fi
  owner=$(cat "$claim/pid" 2> /dev/null)
  if [ -n "$owner" ] && ! kill -0 "$owner" 2> /dev/null; then
    rm -rf "$claim"
    continue
  fi
  n=$((n + 1))
done
trap 'rm -rf "$claim"' EXIT
xvfb-run -n "$n" "$@"
