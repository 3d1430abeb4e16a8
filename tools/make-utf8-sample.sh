#!/usr/bin/env bash
# Writes examples/utf8/PELLTEXT.DAT: a verse file of well-known verses from the Spanish
# Reina-Valera translation of 1909 (public domain), whose accents need UTF-8. The text comes
# from Debian's sword-text-sparv through diatheke (apt-get install diatheke sword-text-sparv).
#
# The file has the regular form: the signature, NOCLS, the colour, the verse count, then each
# verse as lines of at most 78 characters (characters, not bytes), its reference set flush
# right, and a line holding "@"; every line ends in CR LF.
set -euo pipefail
cd "$(dirname "$0")/.."

module=spaRV1909eb
color=11  # light cyan
output=${1:-examples/utf8/PELLTEXT.DAT}

# English keys, as diatheke parses them; the references come out in Spanish.
passages=(
  "Genesis 1:1" "Genesis 1:27" "Exodus 20:12" "Deuteronomy 6:5" "Joshua 1:9"
  "Psalms 23:4" "Psalms 46:10" "Psalms 119:11" "Psalms 121:2" "Proverbs 3:5-6"
  "Isaiah 40:31" "Isaiah 41:10" "Jeremiah 29:11" "Lamentations 3:22-23" "Micah 6:8"
  "Matthew 5:9" "Matthew 6:33" "Matthew 11:28" "Mark 12:31" "Luke 1:37"
  "John 3:16" "John 8:32" "John 14:6" "Romans 8:28" "Romans 15:13"
  "1 Corinthians 13:4-5" "Galatians 5:22-23" "Philippians 4:13" "Hebrews 11:1" "1 John 4:8"
)

command -v diatheke >/dev/null || { echo "diatheke is missing: apt-get install diatheke sword-text-sparv" >&2; exit 1; }
diatheke -b system -k modulelist | grep "^$module " >/dev/null ||
  { echo "The module $module is missing: apt-get install sword-text-sparv" >&2; exit 1; }

# One passage per line: "reference<TAB>text", the verses of a range joined into one paragraph.
# The OSIS form is read rather than the plain one, which runs some words together and leaves
# word-study numbers in the text: every tag becomes a blank, and blanks before punctuation go.
fetch() {
  local passage
  for passage in "${passages[@]}"; do
    diatheke -b "$module" -f OSIS -l es -k "$passage" | python3 -c '
import html, re, sys
verses = []
for line in sys.stdin.read().splitlines():
    match = re.match(r"^(.+?) (\d+):(\d+): (.*)$", line)
    if match:
        book, chapter, verse, markup = match.groups()
        text = html.unescape(re.sub(r"<[^>]*>", " ", markup))
        text = re.sub(r" +([,.;:!?)])", r"\1", " ".join(text.split()))
        verses.append((book, chapter, verse, text))
if not verses:
    sys.exit("diatheke gave no verse for " + sys.argv[1])
book, chapter, first = verses[0][:3]
reference = f"{book} {chapter}:{first}"
if len(verses) > 1:
    reference += "-" + verses[-1][2]
text = " ".join(v[3] for v in verses)
if re.search(r"[<>\t]", text):
    sys.exit("markup left in " + sys.argv[1] + ": " + text)
print(reference + "\t" + text)
' "$passage"
  done
}

# Lays the passages out as verses; the header's count is the number of passages.
fetch | python3 -c '
import sys, textwrap
signature, color, path = sys.argv[1:4]
passages = [line.split("\t", 1) for line in sys.stdin.read().splitlines()]
lines = [signature, "NOCLS", color, str(len(passages))]
for reference, text in passages:
    lines += textwrap.wrap(text, width=78, break_long_words=False)
    lines.append(reference.rjust(78))
    lines.append("@")
with open(path, "w", encoding="utf-8", newline="") as out:
    out.write("".join(line + "\r\n" for line in lines))
' "PELLIX VERSE FILE 1.0" "$color" "$output"

echo "Wrote $output: ${#passages[@]} verses"
