#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Draws the two sample user panels (671 x 335, the unit's design size) with ImageMagick's convert.
# Cells and labels follow the main window's grid, so the digits land in the dark windows.
import os
import subprocess

os.chdir(os.path.dirname(os.path.abspath(__file__)))
gothic = subprocess.run(['fc-match', '-f', '%{file}', 'IPAGothic'], capture_output=True, text=True,
                        check=True).stdout
LEFTS = [285, 1243, 2201, 3159, 4117, 5075, 6033, 6991, 7949, 8910]
TOPS = [1995, 2760, 3540, 4305]


def cells(fill, edge):
    args = []
    for top in TOPS:
        for left in LEFTS:
            x, y = left // 15, top // 15
            args += ['-fill', fill, '-stroke', edge, '-draw',
                     f'roundrectangle {x - 2},{y - 2} {x + 58},{y + 30} 3,3']
    return args


def panel(out, base, face, edge, window_edge, cell_fill, cell_edge, ink, note_ink, band=None, extra=()):
    args = ['/usr/bin/convert', '-size', '671x335', f'xc:{base}',
            '-fill', face, '-stroke', edge, '-strokewidth', '2', '-draw', 'roundrectangle 3,3 667,331 14,14']
    if band:
        args += ['-fill', band, '-stroke', 'none', '-draw', 'rectangle 5,97 665,111']
    args += ['-strokewidth', '1', '-fill', '#05070b', '-stroke', window_edge, '-draw', 'rectangle 166,24 610,90']
    args += cells(cell_fill, cell_edge)
    args += ['-stroke', 'none', '-font', gothic, '-fill', ink, '-pointsize', '22',
             '-annotate', '+112+66', '次は', '-annotate', '+616+66', 'です',
             '-pointsize', '20', '-annotate', '+20+62', '運　賃',
             '-fill', note_ink, '-pointsize', '11', '-annotate', '+20+108', '整理券番号',
             '-annotate', '+418+108', '小児は半額、ただし5円は10円に切り上げ']
    extra = list(extra)
    prefix = extra.pop() if extra and extra[-1].endswith(':') else ''
    args += extra + [prefix + out]
    subprocess.run(args, check=True)


# Navy: a dark unit with amber headings, as on night-service buses.
panel('panel-navy.bmp', '#141c2c', '#2a3650', '#56627a', '#3c4660', '#0b0f18', '#3c4660', '#ffb347', '#c8cedc',
      extra=['-type', 'Palette', 'BMP3:'])
# Silver: a light unit with a blue band, the daytime look.
panel('panel-silver.jpg', '#b9bec6', '#d9dde3', '#8d939c', '#5a5f66', '#2b2d31', '#6b7078', '#1d4f91', '#ffffff',
      band='#1d4f91', extra=['-quality', '92'])
