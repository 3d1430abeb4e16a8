#!/usr/bin/env bash
# Writes docs/screenshot.png: pellix2 showing a verse of the sample file on an 80x24 terminal.
# pellix2 runs in a detached tmux session (a real terminal that answers its cursor query), at
# a fixed time of day so that the same verse is chosen each time; the screen is captured with
# its colours and drawn as an image by tools/render-ansi-screenshot.py.
# Needs: tmux, faketime, python3-pil, fonts-dejavu-core (fonts-wqy-zenhei for wide characters),
# and a built pellix2 (make all).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build}
verses=${1:-examples}
output=${2:-docs/screenshot.png}
at=${AT:-2026-01-01 12:00:00}  # the time of day chooses the verse
columns=80
rows=24
socket=pellix-screenshot-$$
capture=$(mktemp)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -f "$capture"' EXIT

[[ -x $build/pellix2 ]] || { echo "$build/pellix2 is missing: run make first" >&2; exit 1; }
mkdir -p "$(dirname "$output")"

# A shell-like prompt line, then the program; the session stays open until it is captured.
tmux -u -L "$socket" -f /dev/null new-session -d -s shot -x "$columns" -y "$rows" \
  "clear; printf '\$ pellix2 %s\n' '$verses';
   faketime -f '$at' '$build/pellix2' '$verses' </dev/null;
   tmux -L '$socket' wait-for -S finished; sleep 60"
timeout 20 tmux -L "$socket" wait-for finished
tmux -L "$socket" capture-pane -t shot -p -e >"$capture"
tools/render-ansi-screenshot.py "$columns" "$rows" "$output" <"$capture"
echo "Wrote $output"
