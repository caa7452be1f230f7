#!/usr/bin/env bash
# Keeps the man page true to the program: every command and every option that
# `kelopub --help` lists must appear in the rendered man page, a command as a
# "kelopub COMMAND" heading, and every such heading must name a command the
# help lists. Also fails when the page does not render cleanly.
#   check_man_page.sh KELOPUB MANPAGE
set -euo pipefail
kelopub=$1
page=$2

help=$("$kelopub" --help)
# Rendered as a reader sees it; groff's warnings (bad requests, unknown macros) fail the check.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings=w -l "$page" 2>&1 >/dev/null || true)
if [ -n "$warnings" ]; then
  echo "$page: the man page does not render cleanly:"
  echo "$warnings"
  exit 1
fi
# ASCII hyphens, whatever groff makes of "\-", so that options compare as typed.
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" | col -b | sed 's/\xe2\x88\x92/-/g; s/\xe2\x80\x90/-/g')

# Commands: the first word of each usage line in the help's "Commands:" section.
commands=$(printf '%s\n' "$help" | awk '/^Commands:/ { on = 1; next } on && /^$/ { on = 0 } on && /^  [a-z]/ { print $1 }')
if [ -z "$commands" ]; then
  echo "kelopub --help lists no commands; the help text changed shape"
  exit 1
fi
# Options: every --name (and the short -o, -h) the help mentions.
options=$(printf '%s\n' "$help" | grep -oE '(^|[][ |])--?[a-z][a-z0-9-]*' | sed -E 's/^[][ |]//' | sort -u)

status=0
for c in $commands; do
  if ! grep -qE "^ +kelopub $c( |$)" <<<"$rendered"; then
    echo "$page: the command \"$c\" of kelopub --help has no \"kelopub $c\" section"
    status=1
  fi
done
# And the other way round: no section for a command the program no longer has.
for c in $(sed -nE 's/^\.SS "?kelopub ([a-z][a-z0-9-]*).*/\1/p' "$page"); do
  if ! grep -qx "$c" <<<"$commands"; then
    echo "$page: describes \"kelopub $c\", which kelopub --help does not list"
    status=1
  fi
done
for o in $options; do
  if ! grep -qE -- "(^|[^a-z-])$o([^a-z0-9-]|$)" <<<"$rendered"; then
    echo "$page: the option \"$o\" of kelopub --help is not described"
    status=1
  fi
done
[ $status = 0 ] && echo "man page: $(echo $commands | wc -w) commands and $(echo $options | wc -w) options present"
exit $status
