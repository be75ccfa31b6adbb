#!/usr/bin/python3
"""Prints, for every registry row whose name spells its keyword word for word, the tag and the
name the tag dictionary must give it: the registry's words in title case, each split where its
letters turn from lower to upper case ("DateTime" -> "Date Time"), " (RET)" for retired rows.

    tag (8 hex digits; a repeating group's first instance) TAB name TAB 1 for a repeating group else 0
"""
import re

from pydicom._dicom_dict import DicomDictionary, RepeatersDictionary


def expected(name, keyword):
    name = name.replace("'s", '').replace('(s)', 's')
    name = re.sub(r'\b([A-Z]+)-(?=[A-Z]+\b)', r'\1', name)  # "R-R", "STOW-RS": one term
    words = [w[:1].upper() + w[1:] for w in re.findall(r'[A-Za-z0-9]+', name)]
    if ''.join(words) != keyword:
        return None
    out = []
    for w in words:
        out += re.sub(r'(?<=[a-z])(?=[A-Z0-9])', ' ', w).split(' ')
    return ' '.join(out)


for table, repeating in ((DicomDictionary, 0), (RepeatersDictionary, 1)):
    for tag, (_vr, _vm, name, retired, keyword) in sorted(table.items(), key=lambda t: str(t[0])):
        if not keyword:
            continue
        want = expected(name, keyword)
        if want is None:
            continue
        if retired:
            want += ' (RET)'
        # Repeating groups: the masks whose first instance is the mask with x as 0 (60xx, 002031xx).
        if repeating and {i for i, c in enumerate(tag) if c == 'x'} not in ({2, 3}, {6, 7}):
            continue
        text = '%08X' % tag if not repeating else tag.replace('x', '0')
        if text.endswith('0000'):
            continue  # group lengths carry names of their own
        print('%s\t%s\t%d' % (text.upper(), want, repeating))
