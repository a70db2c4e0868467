"""Draws the setup's icon: the panel's colours (src/ui/panel/PanelPalette.h) behind a sine whose
peaks the clipper has flattened. Written as a Windows .ico with the sizes Explorer and the setup's
title bar ask for.
   make_icon.py OUT.ico
"""
import math
import sys

from PIL import Image, ImageDraw

PLATE = (0x1B, 0x1C, 0x1F, 255)
EDGE = (0x10, 0x12, 0x16, 255)
ACCENT = (0xFF, 0x96, 0x1E, 255)
TEXT = (0xEA, 0xE5, 0xDD, 255)
SIZE = 256  # drawn once at the largest size, then scaled down for the others


def draw() -> Image.Image:
    image = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    pen = ImageDraw.Draw(image)
    pen.rounded_rectangle((8, 8, SIZE - 8, SIZE - 8), radius=44, fill=PLATE, outline=EDGE, width=8)

    # The ceiling: the flattened peaks sit on these two lines.
    ceiling = 0.55
    middle = SIZE / 2
    amplitude = SIZE * 0.36
    for sign in (-1, 1):
        y = middle - sign * amplitude * ceiling
        pen.line((36, y, SIZE - 36, y), fill=TEXT, width=3)

    points = []
    for i in range(0, 185):
        x = 36 + i
        value = math.sin(2 * math.pi * 1.5 * i / 184)
        value = max(-ceiling, min(ceiling, value))
        points.append((x, middle - value * amplitude))
    pen.line(points, fill=ACCENT, width=14, joint="curve")
    return image


def main() -> None:
    image = draw()
    sizes = [(16, 16), (24, 24), (32, 32), (48, 48), (64, 64), (128, 128), (256, 256)]
    # Uncompressed entries: the setup compiler reads those only.
    image.save(sys.argv[1], format="ICO", sizes=sizes, bitmap_format="bmp")


if __name__ == "__main__":
    main()
