#!/usr/bin/python3
"""Renders a terminal screen captured with `tmux capture-pane -e -p` as a PNG image.

Reads the capture on standard input: text with SGR colour sequences, one line per row. Draws
every cell in a monospaced font on an image of the given size in cells, with the colours of
the PC text palette, so that the picture looks like the screen the programs were made for.
A wide character (Chinese, Japanese, Korean) takes two cells and a combining mark joins the
character before it, as on the terminal.
Needs Debian's python3-pil and fonts-dejavu-core, and fonts-wqy-zenhei for wide characters.

Usage: render-ansi-screenshot.py COLUMNS ROWS OUTPUT.png < capture.txt
"""
import re
import sys
import unicodedata

from PIL import Image, ImageDraw, ImageFont

# ANSI colour n (0-7) and its bright form, as the PC palette shows them.
NORMAL = ["#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa"]
BRIGHT = ["#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff"]
DEFAULT_FG, DEFAULT_BG = NORMAL[7], NORMAL[0]
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
WIDE_FONT = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def parse(capture, columns, rows):
    """Cells as (character, foreground, background), rows x columns."""
    screen = [[(" ", DEFAULT_FG, DEFAULT_BG)] * columns for _ in range(rows)]
    # The capture sends a colour only where it changes, so it carries over from row to row.
    fg, bg = DEFAULT_FG, DEFAULT_BG
    for row, line in enumerate(capture.splitlines()[:rows]):
        column, position = 0, 0
        for match in list(SGR.finditer(line)) + [None]:
            end = match.start() if match else len(line)
            for character in line[position:end]:
                if unicodedata.combining(character) and column > 0:
                    joined, cell_fg, cell_bg = screen[row][column - 1]
                    screen[row][column - 1] = (joined + character, cell_fg, cell_bg)
                    continue
                wide = unicodedata.east_asian_width(character) in "WF"
                if column + (2 if wide else 1) <= columns:
                    screen[row][column] = (character, fg, bg)
                    if wide:
                        screen[row][column + 1] = ("", fg, bg)  # the second half
                column += 2 if wide else 1
            if match is None:
                break
            position = match.end()
            codes = [int(code) if code else 0 for code in match.group(1).split(";")]
            i = 0
            while i < len(codes):
                code = codes[i]
                if code == 0:
                    fg, bg = DEFAULT_FG, DEFAULT_BG
                elif code == 1 and fg in NORMAL:
                    fg = BRIGHT[NORMAL.index(fg)]  # bold stands for the bright form
                elif 30 <= code <= 37:
                    fg = NORMAL[code - 30]
                elif 90 <= code <= 97:
                    fg = BRIGHT[code - 90]
                elif 40 <= code <= 47:
                    bg = NORMAL[code - 40]
                elif 100 <= code <= 107:
                    bg = BRIGHT[code - 100]
                elif code == 39:
                    fg = DEFAULT_FG
                elif code == 49:
                    bg = DEFAULT_BG
                elif code in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                    n = codes[i + 2]
                    colour = (NORMAL + BRIGHT)[n] if n < 16 else DEFAULT_FG
                    if code == 38:
                        fg = colour
                    else:
                        bg = colour
                    i += 2
                i += 1
    return screen


def render(screen, output):
    font = ImageFont.truetype(FONT, 16)
    wide_font = None
    left, top, right, bottom = font.getbbox("M")
    width, height = right, 20
    image = Image.new("RGB", (len(screen[0]) * width + 16, len(screen) * height + 16), DEFAULT_BG)
    draw = ImageDraw.Draw(image)
    for row, cells in enumerate(screen):
        for column, (character, fg, bg) in enumerate(cells):
            x, y = 8 + column * width, 8 + row * height
            if bg != DEFAULT_BG:
                draw.rectangle([x, y, x + width - 1, y + height - 1], fill=bg)
            if character.strip():
                face = font
                if unicodedata.east_asian_width(character[0]) in "WF":
                    wide_font = wide_font or ImageFont.truetype(WIDE_FONT, 16)
                    face = wide_font
                draw.text((x, y + 1), character, font=face, fill=fg)
    image.save(output)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    columns, rows, output = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    render(parse(sys.stdin.read(), columns, rows), output)


if __name__ == "__main__":
    main()
