#!/bin/sh
# Formats one manual page the way lintian checks it and fails on any warning from man or groff,
# or when the formatted page lacks its NAME section.
set -u
page=$1
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  exit 1
fi
if ! LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep '^NAME' >/dev/null; then
  echo "$page: no NAME section in the formatted page"
  exit 1
fi
