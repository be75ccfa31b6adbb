#!/usr/bin/env python3
"""Writes the image list of the viewer's context menus (res/ZVres/menu_6414.png, bitmap 6414) and its
bitmap resource in ZVres: 21 images of 16x15 pixels on magenta, the list's transparent colour.

Images by index: 0 a series with a window, 1 a series without one, 2 the series tree, 4 copy,
5 pseudo-colours, 6 a study (closed), 7 a study (open), 8 a patient, 12-16 the tile layouts 1x1, two
rows, two columns, three rows, three columns, 17 the grid picker, 18 the full tile mode, 19 a screen.
The other indexes are left empty. Run from the repository root: python3 tools/resgen/menu_images.py
(needs ImageMagick's convert)."""
import re
import subprocess
from pathlib import Path

root = Path(__file__).resolve().parents[2]
W, H, COUNT = 16, 15, 21
FRAME, FILL, LIGHT, ACCENT = "#303030", "#d8d8d8", "#ffffff", "#3a6ea5"

def rect(x0, y0, x1, y1, fill, stroke=None):
    s = ["-fill", fill, "-stroke", stroke or "none", "-draw", f"rectangle {x0},{y0} {x1},{y1}"]
    return s + ["-stroke", "none"]

def line(x0, y0, x1, y1, colour):
    return ["-stroke", colour, "-draw", f"line {x0},{y0} {x1},{y1}", "-stroke", "none"]

def grid(x, rows, columns):
    # A tile layout: a framed box split into rows x columns cells.
    out = rect(x + 1, 2, x + 14, 13, LIGHT, FRAME)
    for r in range(1, rows):
        y = 2 + round(11 * r / rows)
        out += line(x + 1, y, x + 14, y, FRAME)
    for c in range(1, columns):
        xc = x + 1 + round(13 * c / columns)
        out += line(xc, 2, xc, 13, FRAME)
    return out

def series(x, open_):
    out = rect(x + 2, 1, x + 13, 13, "#202020" if open_ else LIGHT, FRAME)
    out += ["-fill", "#b0b0b0" if open_ else "none", "-stroke", "#808080",
            "-draw", f"ellipse {x + 7},{7} 3,4 0,360", "-stroke", "none"]
    return out

def folder(x, open_):
    out = rect(x + 1, 3, x + 6, 4, "#c8a040", FRAME)
    out += rect(x + 1, 4, x + 14, 13, "#e8c060", FRAME)
    if open_:
        out += ["-fill", "#f8e090", "-stroke", FRAME,
                "-draw", f"polygon {x + 3},7 {x + 15},7 {x + 13},13 {x + 1},13", "-stroke", "none"]
    return out

def draw(i):
    x = i * W
    if i == 0: return series(x, True)
    if i == 1: return series(x, False)
    if i == 2:
        out = line(x + 3, 2, x + 3, 12, FRAME) + line(x + 3, 7, x + 8, 7, FRAME) + line(x + 3, 12, x + 8, 12, FRAME)
        for y in (2, 7, 12):
            xr = x + 2 if y == 2 else x + 9
            out += rect(xr, y - 1, xr + 3, y + 1, ACCENT, FRAME)
        return out
    if i == 4: return rect(x + 1, 1, x + 9, 10, LIGHT, FRAME) + rect(x + 5, 4, x + 14, 13, LIGHT, FRAME)
    if i == 5:
        out = []
        for k, c in enumerate(["#0000c0", "#00a0e0", "#00c000", "#e0e000", "#e08000", "#e00000"]):
            out += rect(x + 2 + 2 * k, 2, x + 3 + 2 * k, 12, c)
        return out + ["-fill", "none", "-stroke", FRAME, "-draw", f"rectangle {x + 1},1 {x + 14},13", "-stroke", "none"]
    if i == 6: return folder(x, False)
    if i == 7: return folder(x, True)
    if i == 8:
        return ["-fill", "#e0b090", "-stroke", FRAME, "-draw", f"ellipse {x + 7},4 3,3 0,360",
                "-fill", ACCENT, "-draw", f"roundrectangle {x + 2},8 {x + 12},14 3,3", "-stroke", "none"]
    layouts = {12: (1, 1), 13: (2, 1), 14: (1, 2), 15: (3, 1), 16: (1, 3)}
    if i in layouts: return grid(x, *layouts[i])
    if i == 17: return grid(x, 4, 4) + rect(x + 2, 3, x + 7, 7, ACCENT)
    if i == 18: return rect(x + 1, 2, x + 14, 13, ACCENT, FRAME) + rect(x + 4, 5, x + 11, 10, LIGHT)
    if i == 19:
        return rect(x + 1, 1, x + 14, 10, "#406080", FRAME) + rect(x + 6, 11, x + 9, 12, FRAME) + \
               rect(x + 3, 13, x + 12, 13, FRAME)
    return []

args = ["convert", "-size", f"{W * COUNT}x{H}", "xc:#ff00ff", "+antialias", "-strokewidth", "1"]
for i in range(COUNT):
    args += draw(i)
path = root / "res/ZVres/menu_6414.png"
subprocess.run(args + ["-strip", "-define", "png:color-type=2", str(path)], check=True)

xml_path = root / "res/ZVres/ZVres.res.xml"
xml = xml_path.read_text()
xml = re.sub(r"  <!-- viewer popup menus: begin -->.*?<!-- viewer popup menus: end -->\n", "", xml, flags=re.S)
block = ["  <!-- viewer popup menus: begin -->", f'  <bitmap id="6414" file="{path.name}"/>',
         "  <!-- viewer popup menus: end -->"]
xml_path.write_text(xml.replace("</library>", "\n".join(block) + "\n</library>"))
