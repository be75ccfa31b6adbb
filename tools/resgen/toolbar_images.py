#!/usr/bin/env python3
"""Writes the main frame's toolbar strips (res/ZVres/tb_*.png), their toolbar resources and the button
texts into ZVres, and the default layout file data/toolbars.xml, from the frame's command tables.

Each button is a coloured tile with a short label; small strips are 16x15 per button, big ones 32x30.
Run from the repository root: python3 tools/resgen/toolbar_images.py (needs ImageMagick's convert)."""
import re
import subprocess
import sys
from pathlib import Path

root = Path(__file__).resolve().parents[2]
table = (root / "viewer/frame/ZVtoolbarTable.cpp").read_text()
rows = re.findall(r'\{(\d+), (\d+), (\d+), "(\w+)", "(\w+)", (\d+), k_(\w+)', table)
commands = {}
for name, body in re.findall(r'constexpr ZVtoolbarCommand k_(\w+)\[\] = \{(.*?)\{nullptr', table, re.S):
    commands[name] = re.findall(r'\{"(ID_\w+)", (\d+)\}', body)

COLOURS = {"standard": "#3a6ea5", "graphic": "#a5503a", "processing": "#3a8f5a", "mosaic": "#7a5aa5",
           "mouse": "#a58a3a", "advanced": "#5a7a8a"}
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

def label(cmd):
    words = [w for w in cmd[3:].split("_") if w not in ("ZV", "GR", "MES")] or [cmd[3:]]
    for prefix in ("GR", "MES"):
        if len(words) == 1 and words[0].startswith(prefix) and len(words[0]) > len(prefix) + 1:
            words = [words[0][len(prefix):]]
    if len(words) == 1:
        return words[0][:2].capitalize()
    return (words[0][0] + words[1][0]).upper()

def text(cmd):
    words = cmd[3:].replace("ZV_", "").split("_")
    phrase = " ".join(w.lower() for w in words)
    return phrase[:1].upper() + phrase[1:]

def strip(path, cmds, size, colour):
    w, h = (16, 15) if size == "small" else (32, 30)
    args = ["convert", "-size", f"{w * len(cmds)}x{h}", "xc:#c0c0c0", "-font", FONT,
            "-pointsize", "7" if size == "small" else "13", "-fill", "white", "-gravity", "NorthWest"]
    for i, (cmd, _) in enumerate(cmds):
        x0 = i * w
        args += ["-fill", colour, "-draw", f"roundrectangle {x0 + 1},1 {x0 + w - 2},{h - 2} 2,2", "-fill", "white",
                 "-annotate", f"+{x0 + (2 if size == 'small' else 4)}+{3 if size == 'small' else 7}", label(cmd)]
    args += ["-strip", str(path)]
    subprocess.run(args, check=True)

res_lines, strings, layout = [], {}, ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                      "<!-- The main frame's toolbars: buttons by command name, and the docking order. -->",
                                      "<toolbars>"]
for bar_id, big, small, name, key, title, tname in rows:
    cmds = commands[tname]
    for size, rid in (("small", small), ("big", big)):
        fname = f"tb_{name}_{size}.png"
        strip(root / "res/ZVres" / fname, cmds, size, COLOURS[name])
        w, h = (16, 15) if size == "small" else (32, 30)
        buttons = "".join(f'<button id="{cid}"/>' for _, cid in cmds)
        # A separator in the resource lets layouts place separators between the buttons.
        res_lines.append(f'  <toolbar id="{rid}" file="{fname}" width="{w}" height="{h}">{buttons}<separator/></toolbar>')
    for cmd, cid in cmds:
        strings.setdefault(int(cid), text(cmd))
    visible = "on" if name in ("standard", "graphic", "mosaic") else "off"
    buttons = "".join(f'<button id="{cmd}"/>' for cmd, _ in cmds)
    layout.append(f'  <toolbar name="{name}" visible="{visible}" customizable="1" state="true">{buttons}</toolbar>')
layout.append("  <order><toolbar name=\"DOCKBAR_TOP\"/>" +
              "".join(f'<toolbar name="{r[3]}"/>' for r in rows) + "</order>")
layout.append("</toolbars>")
(root / "data/toolbars.xml").write_text("\n".join(layout) + "\n")

xml_path = root / "res/ZVres/ZVres.res.xml"
xml = xml_path.read_text()
xml = re.sub(r"  <!-- viewer frame toolbars: begin -->.*?<!-- viewer frame toolbars: end -->\n", "", xml, flags=re.S)
existing = set(int(i) for i in re.findall(r'<string id="(\d+)"', xml))
block = ["  <!-- viewer frame toolbars: begin -->"] + res_lines
for cid in sorted(strings):
    if cid not in existing:
        t = strings[cid]
        block.append(f'  <string id="{cid}">{t}&#10;{t}</string>')
block.append("  <!-- viewer frame toolbars: end -->")
xml = xml.replace("</library>", "\n".join(block) + "\n</library>")
xml_path.write_text(xml)
print(f"{len(rows)} toolbars, {sum(len(c) for c in commands.values())} buttons, {len(strings)} texts")
