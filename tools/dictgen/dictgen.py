#!/usr/bin/python3
"""Writes dicom/DCdictionaryData.cpp (the standard tag dictionary and the built-in UID names) and
dicom/DCtags.h (named constants of the tags the code uses, by their keyword).

The facts come from the DICOM registries as Debian's python3-pydicom ships them (PS3.6 data
elements and UIDs, PS3.7 command elements). Run with the system interpreter:

    /usr/bin/python3 tools/dictgen/dictgen.py > dicom/DCdictionaryData.cpp
    /usr/bin/python3 tools/dictgen/dictgen.py tags tools/dictgen/tags.txt > dicom/DCtags.h
"""
import re
import sys

from pydicom._dicom_dict import DicomDictionary, RepeatersDictionary
from pydicom._uid_dict import UID_dictionary

# VR codes of the library's VR table (DCvrCode); 33 and up are the VRs added after that table.
VR_CODES = {
    'AE': 0, 'AS': 1, 'AT': 2, 'CS': 3, 'DA': 4, 'DS': 5, 'FD': 6, 'FL': 7, 'IS': 8, 'LO': 9,
    'LT': 10, 'XX': 11, 'OB': 12, 'OW': 13, 'OWOB': 14, 'PN': 15, 'SH': 16, 'SL': 17, 'SQ': 18,
    'SS': 19, 'ST': 20, 'TM': 21, 'UI': 22, 'UL': 23, 'US': 24, 'USSS': 25, 'UN': 26, 'DT': 27,
    'RET': 28, 'FLAG': 29, 'UT': 30, '??': 31, 'OF': 32,
    'UC': 33, 'UR': 34, 'OD': 35, 'OL': 36, 'OV': 37, 'SV': 38, 'UV': 39,
}

# Ambiguous VRs become the pseudo-codes; the item tags carry FLAG.
AMBIGUOUS = {
    'OB or OW': 'OWOB', 'OW or OB': 'OWOB',
    'US or SS': 'USSS', 'SS or US': 'USSS',
    'US or SS or OW': 'USSS', 'US or OW': 'USSS',
    'NONE': 'FLAG',
}

UNBOUNDED = 65535


def vr_code(vr):
    vr = AMBIGUOUS.get(vr, vr)
    if vr not in VR_CODES:
        sys.exit('unknown VR %r' % vr)
    return VR_CODES[vr]


def max_vm(vm):
    top = vm.split('-')[-1].strip()
    if top.endswith('n'):
        return UNBOUNDED
    return int(top)


def words(keyword):
    """'PatientName' -> 'Patient Name', 'SOPClassUID' -> 'SOP Class UID',
    'OtherPatientIDs' -> 'Other Patient IDs' (a run of capitals ending in a plural s is one word)."""
    s = re.sub(r'(?<=[a-z])(?=[A-Z0-9])', ' ', keyword)
    s = re.sub(r'(?<=[A-Z])(?=[A-Z][a-z])(?![A-Z]s(?:[^a-z]|$))', ' ', s)
    s = re.sub(r'(?<=[0-9])(?=[A-Z][a-z])', ' ', s)
    return s


def registry_words(name):
    """The words of a registry name as a keyword spells them: "Patient's Name" -> ['Patient', 'Name'],
    "Physician(s) of Record" -> ['Physicians', 'of', 'Record'], "X-Ray Tube" -> ['X', 'Ray', 'Tube'],
    "R-R Interval" -> ['RR', 'Interval'] (a hyphen between capitals joins one term)."""
    name = name.replace("'s", '').replace('(s)', 's')
    name = re.sub(r'\b([A-Z]+)-(?=[A-Z]+\b)', r'\1', name)
    return re.findall(r'[A-Za-z0-9]+', name)


def boundaries(split):
    """Positions in the unsplit text where a new word of `split` begins."""
    out, at = set(), 0
    for w in split[:-1]:
        at += len(w)
        out.add(at)
    return out


def name_words(keyword, registry_name):
    """The keyword's words. Inside a run of capitals and digits ('RTROI', 'VOILUT', 'LUT1') the
    keyword cannot tell where one word ends: there the registry's own name decides, when it spells
    the keyword."""
    mine = words(keyword).split(' ')
    theirs = registry_words(registry_name) if registry_name else []
    if ''.join(theirs).lower() != keyword.lower():
        return ' '.join(mine)

    def in_run(p):  # between two capitals or digits
        return not keyword[p - 1].islower() and not keyword[p].islower()

    cuts = {p for p in boundaries(mine) if not in_run(p)}
    cuts |= {p for p in boundaries(theirs) if in_run(p)}
    edges = [0] + sorted(cuts) + [len(keyword)]
    return ' '.join(keyword[a:b] for a, b in zip(edges, edges[1:]))


def row_name(keyword, retired, registry_name=None):
    name = name_words(keyword, registry_name)
    if retired:
        name += ' (RET)'
    return name


def expand_repeater(mask):
    """Concrete tags of one repeating-group mask: overlays for the 16 groups 6000..601E,
    curves for 5000 only, the other masks once with their x digits chosen as below."""
    if mask.startswith('60xx'):
        return [(0x6000 + 2 * i) << 16 | int(mask[4:], 16) for i in range(16)]
    if mask.startswith('50xx'):
        return [0x5000 << 16 | int(mask[4:], 16)]
    if mask.startswith('7Fxx'):
        return [0x7F00 << 16 | int(mask[4:], 16)]
    if mask.startswith('1000xxx'):
        return [0x1000 << 16 | 0x0010 | int(mask[7], 16)]
    if mask.startswith('002804x'):
        return [0x0028 << 16 | 0x0410 | int(mask[7], 16)]
    if mask == '1010xxxx':
        return [0x1010 << 16 | 0x0004]
    return [int(mask.replace('x', '0'), 16)]


def main():
    rows = {}
    for tag, (vr, vm, name, retired, keyword) in DicomDictionary.items():
        rows[tag] = (vr_code(vr), max_vm(vm), row_name(keyword, retired, name))
    for mask, (vr, vm, name, retired, keyword) in RepeatersDictionary.items():
        for tag in expand_repeater(mask):
            if tag in rows:
                sys.exit('repeater %s collides at %08x' % (mask, tag))
            rows[tag] = (vr_code(vr), max_vm(vm), row_name(keyword, retired, name))

    # Group lengths of every even group.
    group_names = {0x0002: 'Meta Element Group Length', 0x7FE0: 'Pixel Data Group Length'}
    for group in sorted({t >> 16 for t in rows}):
        if group & 1 or (group << 16) in rows:
            continue
        rows[group << 16] = (VR_CODES['UL'], 1, group_names.get(group, 'Group Length'))
    rows[0x00020000] = (VR_CODES['UL'], 1, 'Meta Element Group Length')

    # Rows outside the standard.
    rows[0x70000004] = (VR_CODES['ST'], 1, '0xx0004_ DLX_ ANNOT_01')
    rows[0x70000005] = (VR_CODES['IS'], 2, '0xx0005_ DLX_ ANNOT_01')
    rows[0x70000007] = (VR_CODES['IS'], 2, '0xx0007_ DLX_ ANNOT_01')
    rows[0x7FE10010] = (VR_CODES['OWOB'], 1, '0x7 FE10010_ SPI_ P')
    rows.pop(0xFFFFFFFF, None)

    out = sys.stdout
    out.write('// Generated by tools/dictgen/dictgen.py from the DICOM registries; do not edit.\n')
    out.write('#include "DCdictionary.h"\n\n')
    out.write('const DCdictEntry DCstandardDictionary[] = {\n')
    for tag in sorted(rows):
        code, vm, name = rows[tag]
        out.write('    {0x%08XU, 0x%04X%04XU, "%s"},\n' % (tag, vm, code, name.replace('"', '\\"')))
    out.write('    {0xFFFFFFFFU, 0x%04X%04XU, "Unknown Tag."},\n' % (UNBOUNDED, VR_CODES['UN']))
    out.write('};\n')
    out.write('const int DCstandardDictionaryCount = %d;\n\n' % (len(rows) + 1))

    out.write('const DCuidRow DCuidBuiltin[] = {\n')
    out.write('    {"<<UNKNOWN>>", "<<UNKNOWN>>"},\n')
    for uid in builtin_uids()[1:]:
        out.write('    {"%s", "%s"},\n' % (uid, uid_name(uid)))
    out.write('};\n')
    out.write('const int DCuidBuiltinCount = %d;\n' % len(builtin_uids()))


PRIVATE_UIDS = {
    '1.2.999.7.41.1.5.1': 'JRV Interpretation private SOP Class',
    '1.2.999.7.41.1.4.1': 'JRV JPEG Lossless 16Bits Private Transfer Syntax',
    '1.2.276.0.15.1.5.1.4.1.1.501': 'Old ACR/NEMA DHZB Storage',
    '1.2.999.7.41.1.5.2': 'Tavelin Datalist private SOP class',
    '1.2.392.200036.9125.1.1.2': 'Fuji Private Computed Radiography Image Storage',
}


def uid_name(uid):
    if uid in PRIVATE_UIDS:
        return PRIVATE_UIDS[uid]
    name, _kind, _info, retired, _kw = UID_dictionary[uid]
    return name + ' (Retired)' if retired else name


def builtin_uids():
    d = '1.2.840.10008.'
    ids = ['<<UNKNOWN>>']
    ids += [d + s for s in ('1.1', '1.3.10', '1.9', '1.20.1', '1.20.2')]
    ids += [d + '3.1.2.' + s for s in ('1.1', '2.1', '3.1', '3.2', '3.3', '3.4', '3.5', '5.1', '6.1')]
    ids += [d + '5.1.1.' + s for s in ('1', '2', '4', '4.1', '4.2', '14', '15', '16', '16.376', '22',
                                       '23', '24', '24.1', '26', '27', '29', '30', '31')]
    storage = ('1 1.1 1.1.1 1.2 1.2.1 1.3 1.3.1 2 2.1 3 3.1 4 4.1 4.2 5 6 6.1 7 7.1 7.2 7.3 7.4 8 9 '
               '9.1.1 9.1.2 9.1.3 9.2.1 9.3.1 9.4.1 10 11 11.1 11.2 11.3 11.4 12.1 12.1.1 12.2 12.2.1 '
               '12.3 13.1.1 13.1.2 20 66 66.1 66.2 66.3 66.4 67 77.1 77.1.1 77.1.1.1 77.1.2 77.1.2.1 '
               '77.1.3 77.1.4 77.1.4.1 77.1.5.1 77.1.5.2 77.1.5.3 77.1.5.4 77.2 88.11 88.22 88.33 '
               '88.50 88.59 88.65 88.67 104.1 128 129').split()
    storage += ['481.%d' % i for i in range(1, 10)]
    ids += [d + '5.1.4.1.1.' + s for s in storage]
    ids += [d + '5.1.4.1.2.' + s for s in ('1.1', '1.2', '1.3', '2.1', '2.2', '2.3', '3.1', '3.2', '3.3')]
    ids += [d + '5.1.4.31']
    ids += [d + s for s in ('3.1.2.1.4', '3.1.2.5.4', '3.1.2.5.5', '5.1.1.9', '5.1.1.9.1', '5.1.1.18',
                            '5.1.1.18.1', '5.1.1.32', '1.20.1.1', '1.20.2.1', '5.1.1.17', '5.1.1.17.376',
                            '5.1.1.25', '3.1.1.1')]
    ids += [d + '1.2', d + '1.2.1', d + '1.2.2']
    ids += [d + '1.2.4.%d' % n for n in range(50, 67)]
    ids += [d + '1.2.4.70', d + '1.2.5']
    ids += ['1.2.999.7.41.1.5.1', '1.2.999.7.41.1.4.1', '1.2.276.0.15.1.5.1.4.1.1.501']
    ids += [d + '1.2.4.80', d + '1.2.4.81', d + '1.2.4.90', d + '1.2.4.91']
    ids += ['1.2.999.7.41.1.5.2', '1.2.392.200036.9125.1.1.2']
    assert len(ids) == 170, len(ids)
    assert ids[33] == d + '5.1.4.1.1.1' and ids[114] == d + '5.1.4.1.1.481.9', (ids[33], ids[114])
    assert ids[139] == d + '1.2' and ids[160] == d + '1.2.5' and ids[164] == d + '1.2.4.80'
    return ids


def read_tag_list(path):
    """The keywords of the list, in its order: 'Keyword' for a registry element, 'Keyword gggg,eeee'
    for a private element of the maker's dictionary; '#' starts a comment."""
    out = []
    for line in open(path, encoding='ascii'):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        parts = line.split()
        if len(parts) == 1:
            out.append((parts[0], None))
        elif len(parts) == 2 and re.fullmatch(r'[0-9A-Fa-f]{4},[0-9A-Fa-f]{4}', parts[1]):
            out.append((parts[0], int(parts[1].replace(',', ''), 16)))
        else:
            sys.exit('bad line in %s: %r' % (path, line))
    return out


def tags_main(path):
    by_keyword = {}
    for tag, (_vr, _vm, _name, _retired, keyword) in DicomDictionary.items():
        if keyword:
            by_keyword[keyword] = (tag, False)
    for mask, (_vr, _vm, _name, _retired, keyword) in RepeatersDictionary.items():
        if keyword and keyword not in by_keyword:
            by_keyword[keyword] = (expand_repeater(mask)[0], True)

    rows, seen = [], set()
    for keyword, private in read_tag_list(path):
        if not re.fullmatch(r'[A-Za-z][A-Za-z0-9]*', keyword):
            sys.exit('not a keyword: %r' % keyword)
        if keyword in seen:
            sys.exit('listed twice: %s' % keyword)
        seen.add(keyword)
        if private is not None:
            if keyword in by_keyword:
                sys.exit('private name %s is a registry keyword' % keyword)
            if not (private >> 16) & 1:
                sys.exit('%s: a private element has an odd group' % keyword)
            rows.append((keyword, private, 2))
        elif keyword in by_keyword:
            tag, repeating = by_keyword[keyword]
            rows.append((keyword, tag, 1 if repeating else 0))
        else:
            sys.exit('no registry element has the keyword %s' % keyword)

    out = sys.stdout
    out.write('// Generated by tools/dictgen/dictgen.py from tools/dictgen/tags.txt and the DICOM registries;\n')
    out.write('// do not edit. Add a keyword to the list and run the generator again.\n')
    out.write('//\n')
    out.write('// DCtags::<Keyword> is the tag of that element. A repeating-group element (overlays) is named\n')
    out.write('// by its first group (6000); DCtagInGroup moves it to another group of its range.\n')
    out.write('#pragma once\n\n#include <cstdint>\n\nnamespace DCtags {\n\n')
    for keyword, tag, kind in rows:
        note = {0: '', 1: '  // repeating group', 2: '  // private'}[kind]
        out.write('inline constexpr uint32_t %s = 0x%08XU;%s\n' % (keyword, tag, note))
    out.write('\n}  // namespace DCtags\n\n')
    out.write('// A repeating-group tag moved to the group `group` (0x6000, 0x6002, ...).\n')
    out.write('constexpr uint32_t DCtagInGroup(uint32_t tag, uint32_t group) { return group << 16 | (tag & 0xFFFFU); }\n\n')
    out.write('// Every constant above by its keyword, in list order. kind: 0 registry element, 1 repeating\n')
    out.write('// group (first group), 2 private element of the maker\'s dictionary.\n')
    out.write('struct DCtagKeyword {\n  const char* keyword;\n  uint32_t tag;\n  int kind;\n};\n')
    out.write('inline constexpr DCtagKeyword DCtagKeywords[] = {\n')
    for keyword, tag, kind in rows:
        out.write('    {"%s", 0x%08XU, %d},\n' % (keyword, tag, kind))
    out.write('};\n')


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'tags':
        tags_main(sys.argv[2])
    elif len(sys.argv) == 1:
        main()
    else:
        sys.exit('usage: dictgen.py [tags LIST]')
