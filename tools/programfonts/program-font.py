#!/usr/bin/env python3
"""Writes one of the program's own fonts: a font file from a Debian package, optionally cut
down to a set of characters, under a family name of the program's own.

The program draws its own texts only in families no other package can bring to the machine,
so the screen looks the same whatever fonts are installed beside it.

    program-font.py --in FILE [--font-number N] [--unicodes U+FF61-FFDC] \
        --family NAME --style Regular|Bold --out FILE
"""

import argparse

from fontTools import subset
from fontTools.ttLib import TTFont


def rename(font, family, style):
    full = f"{family} {style}" if style != "Regular" else family
    postscript = f"{family}-{style}".replace(" ", "")
    names = font["name"]
    # Every other record of these names, in any language, and the typographic family
    # names would group the font with its original family again.
    names.names = [n for n in names.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17, 21, 22)]
    for record_id, text in ((1, family), (2, style), (3, postscript), (4, full), (6, postscript)):
        names.setName(text, record_id, 3, 1, 0x409)
        names.setName(text, record_id, 1, 0, 0)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FamilyName = family
        top.FullName = full


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--in", dest="source", required=True)
    parser.add_argument("--font-number", type=int, default=0)
    parser.add_argument("--unicodes")
    parser.add_argument("--family", required=True)
    parser.add_argument("--style", default="Regular")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    font = TTFont(args.source, fontNumber=args.font_number, lazy=False)
    if args.unicodes:
        options = subset.Options()
        options.hinting = False
        options.name_IDs = ["*"]
        options.name_languages = ["*"]
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=subset.parse_unicodes(args.unicodes))
        subsetter.subset(font)
    rename(font, args.family, args.style)
    # No time stamps of this build in the file: the same input gives the same bytes.
    font["head"].modified = font["head"].created
    font.save(args.out, reorderTables=True)


if __name__ == "__main__":
    main()
