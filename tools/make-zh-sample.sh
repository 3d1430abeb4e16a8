#!/usr/bin/env bash
# Writes examples/zh/PELLTEXT.DAT: a verse file of well-known verses in Chinese, from the
# Chinese Union Version of 1919 (和合本, public domain) in simplified characters. The verses are
# written out below by this script itself; no package is needed.
#
# Chinese characters and their full-width punctuation are drawn two cells wide, so the verse
# lines are laid out by cells, not characters: at most 78 cells a line (39 characters), a line
# never starting with punctuation, the reference set flush right at the 78th cell, then a line
# holding "@"; every line ends in CR LF.
set -euo pipefail
cd "$(dirname "$0")/.."

color=14  # yellow
output=${1:-examples/zh/PELLTEXT.DAT}
mkdir -p "$(dirname "$output")"

python3 - "PELLIX VERSE FILE 1.0" "$color" "$output" <<'VERSES'
import sys, unicodedata

signature, color, path = sys.argv[1:4]

# Reference, then the text, one passage a line.
passages = """\
创世记 1:1	起初，神创造天地。
诗篇 23:1	耶和华是我的牧者，我必不致缺乏。
诗篇 119:105	你的话是我脚前的灯，是我路上的光。
箴言 3:5-6	你要专心仰赖耶和华，不可倚靠自己的聪明，在你一切所行的事上都要认定他，他必指引你的路。
以赛亚书 40:31	但那等候耶和华的必从新得力。他们必如鹰展翅上腾；他们奔跑却不困倦，行走却不疲乏。
马太福音 11:28	凡劳苦担重担的人可以到我这里来，我就使你们得安息。
约翰福音 1:1	太初有道，道与神同在，道就是神。
约翰福音 3:16	神爱世人，甚至将他的独生子赐给他们，叫一切信他的，不至灭亡，反得永生。
约翰福音 14:6	耶稣说：我就是道路、真理、生命；若不藉着我，没有人能到父那里去。
罗马书 8:28	我们晓得万事都互相效力，叫爱神的人得益处，就是按他旨意被召的人。
腓立比书 4:13	我靠着那加给我力量的，凡事都能做。
约翰一书 4:8	没有爱心的，就不认识神，因为神就是爱。
"""

WIDTH = 78
PUNCTUATION = "，。、；：？！”’）"


def cells(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def wrap(text):
    lines = [""]
    for character in text:
        if cells(lines[-1] + character) > WIDTH:
            carried = ""
            # Punctuation stays with the character before it.
            if character in PUNCTUATION:
                carried, lines[-1] = lines[-1][-1], lines[-1][:-1]
            lines.append(carried)
        lines[-1] += character
    return lines


lines = [signature, "NOCLS", color]
verses = [line.split("\t") for line in passages.splitlines()]
lines.append(str(len(verses)))
for reference, text in verses:
    lines += wrap(text)
    lines.append(" " * (WIDTH - cells(reference)) + reference)
    lines.append("@")
with open(path, "w", encoding="utf-8", newline="") as out:
    out.write("".join(line + "\r\n" for line in lines))
print(f"Wrote {path}: {len(verses)} verses")
VERSES
