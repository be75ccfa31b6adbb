#!/usr/bin/env python3
"""Writes the main frame's toolbar resources into ZVres (button ids, with the desktop theme's icon names),
the tooltips and status texts of the commands, and the default layout file data/toolbars.xml, from the
frame's command tables and the command table res/icons/commands.tsv.

The strips themselves are rendered at build time from res/icons/<command name>.svg (tools/iconrender):
small strips are 16x15 per button, big ones 32x30. Toolbar 167 is an image list for the menu bar's
commands that no toolbar carries. Run from the repository root: python3 tools/resgen/toolbar_images.py"""
import re
import sys
from pathlib import Path
from xml.sax.saxutils import escape

root = Path(__file__).resolve().parents[2]
table = (root / "viewer/frame/ZVtoolbarTable.cpp").read_text()
rows = re.findall(r'\{(\w+), (\d+), (\d+), "(\w+)", "(\w+)", (\d+), k_(\w+)', table)
texts, ids = {}, {}
for line in (root / "res/icons/commands.tsv").read_text().splitlines():
    if not line or line.startswith("#"):
        continue
    name, cid, theme, tip, status = line.split("\t")
    texts[int(cid)] = (name, theme, tip, status)
    ids[name] = cid

# The buttons are named by their command (ZV_CMD(ID_...)); the table above gives their ids.
commands = {}
for name, body in re.findall(r'constexpr ZVtoolbarCommand k_(\w+)\[\] = \{(.*?)\{nullptr', table, re.S):
    commands[name] = [(cmd, ids.get(cmd, "0")) for cmd in re.findall(r'ZV_CMD\((ID_\w+)\)', body)]

xml_path = root / "res/ZVres/ZVres.res.xml"
xml = xml_path.read_text()
xml = re.sub(r"  <!-- viewer frame toolbars: begin -->.*?<!-- viewer frame toolbars: end -->\n", "", xml, flags=re.S)
menu = re.search(r'<menu id="128">(.*?)</menu>', xml, re.S).group(1)
menu_ids = [int(i) for i in re.findall(r'<item id="(\d+)"', menu)]

missing = [n for cmds in commands.values() for n, c in cmds if int(c) not in texts]
missing += [f"menu command {c}" for c in menu_ids if c not in texts]
if missing:
    sys.exit("res/icons/commands.tsv lacks: " + ", ".join(missing))

def button(cid):
    theme = texts[int(cid)][1]
    return f'<button id="{cid}"' + (f' theme="{theme}"' if theme != "-" else "") + "/>"

res_lines, layout = [], ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                         "<!-- The main frame's toolbars: buttons by command name, and the docking order. -->",
                         "<toolbars>"]
on_bars = set()
for bar_id, big, small, name, key, title, tname in rows:
    cmds = commands[tname]
    on_bars.update(int(c) for _, c in cmds)
    for size, rid in (("small", small), ("big", big)):
        w, h = (16, 15) if size == "small" else (32, 30)
        buttons = "".join(button(cid) for _, cid in cmds)
        # A separator in the resource lets layouts place separators between the buttons.
        res_lines.append(f'  <toolbar id="{rid}" file="tb_{name}_{size}.png" width="{w}" height="{h}">{buttons}<separator/></toolbar>')
    visible = "on" if name in ("standard", "graphic", "mosaic") else "off"
    buttons = "".join(f'<button id="{cmd}"/>' for cmd, _ in cmds)
    layout.append(f'  <toolbar name="{name}" visible="{visible}" customizable="1" state="true">{buttons}</toolbar>')
menu_only = [c for c in dict.fromkeys(menu_ids) if c not in on_bars]
res_lines.append('  <toolbar id="167" file="tb_menu_small.png" width="16" height="15">' +
                 "".join(button(c) for c in menu_only) + "</toolbar>")
layout.append("  <order><toolbar name=\"DOCKBAR_TOP\"/>" +
              "".join(f'<toolbar name="{r[3]}"/>' for r in rows) + "</order>")
layout.append("</toolbars>")
(root / "data/toolbars.xml").write_text("\n".join(layout) + "\n")

existing = set(int(i) for i in re.findall(r'<string id="(\d+)"', xml))
block = ["  <!-- viewer frame toolbars: begin -->"] + res_lines
for cid in sorted(texts):
    if cid not in existing:
        _, _, tip, status = texts[cid]
        block.append(f'  <string id="{cid}">{escape(status)}&#10;{escape(tip)}</string>')
block.append("  <!-- viewer frame toolbars: end -->")
xml = xml.replace("</library>", "\n".join(block) + "\n</library>")
xml_path.write_text(xml)
print(f"{len(rows)} toolbars, {sum(len(c) for c in commands.values())} buttons, {len(menu_only)} menu commands, {len(texts)} texts")
