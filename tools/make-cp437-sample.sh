#!/usr/bin/env bash
# Writes examples/cp437/PELLTEXT.DAT: the Spanish verses of examples/utf8/PELLTEXT.DAT in code
# page 437, the encoding of the PC screen, as a verse file written on such a PC holds them.
# Each accented letter is then one byte from 0x80 up, which the programs show as its code page
# 437 glyph. Regenerate the UTF-8 file first with tools/make-utf8-sample.sh when it changes.
set -euo pipefail
cd "$(dirname "$0")/.."

input=${1:-examples/utf8/PELLTEXT.DAT}
output=${2:-examples/cp437/PELLTEXT.DAT}
color=14  # yellow

# Line 3 is the colour; everything else is converted as it stands. iconv stops at a character
# that code page 437 lacks (it has É but no Á, Í, Ó or Ú), so such a verse is noticed here.
sed "3s/^[0-9]*\r\$/$color\r/" "$input" | iconv -f UTF-8 -t CP437 >"$output.new"

# A byte from 0xC0 up could start a valid UTF-8 sequence and would then not be shown as its
# code page 437 glyph; Spanish letters never need one.
if LC_ALL=C grep -q $'[\xC0-\xFF]' "$output.new"; then
  echo "$output: a byte from 0xC0 up could be read as UTF-8" >&2
  rm -f "$output.new"
  exit 1
fi
mv "$output.new" "$output"
echo "Wrote $output"
