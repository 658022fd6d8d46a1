"""The six hero weapons, each drawn in its own small canvas with its muzzle and two grip points."""
from lib import *

METAL = ('#d6d3e6', '#9a96ae', '#6f6b82', '#4a4658')
STEEL = ('#ffffff', '#d9dce8', '#a9adc2', '#7a7e96')
DARK = ('#7e7488', '#5a5060', '#433b48', '#2c2630')
PALS = {
    1: ('#ffe58a', '#f2b630', '#c98a1a', '#8a5a10'),
    2: ('#ff8a70', '#e0463a', '#b3262e', '#7a1420'),
    3: ('#b8f07a', '#74c23a', '#4d8f26', '#2f5e1a'),
    4: ('#c9a2f2', '#9560d0', '#6e3aa3', '#4a2470'),
    5: ('#a6e6ff', '#45b3e0', '#2a86b0', '#1c5a7a'),
    6: ('#ffd08a', '#ff8a1c', '#d8630f', '#9a3f0a'),
}

def flash(doc, x, y, s=1.0):
    """A small spark at the muzzle for the firing frame (the game adds its own big flash outside)."""
    # The muzzle lies 15 px inside the hero canvas, so the spark sits over the barrel's tip and its forward
    # spike stays on the canvas instead of being cut at the edge.
    x -= 6 * s
    pts = []
    for i in range(10):
        a = math.radians(i * 36 - 90)
        r = (9 if i % 2 == 0 else 4) * s
        if i == 3: r = 10 * s   # the spike along the barrel direction points forward
        pts.append((x + r * math.cos(a) * (1.4 if abs(math.cos(a)) > 0.8 else 1), y + r * math.sin(a)))
    d = 'M' + ' L'.join(f'{f(px)},{f(py)}' for px, py in pts) + ' Z'
    return (f'<g id="{doc.prefix}-flash" display="none">' + flat(d, '#ffd23a', 2.5) +
            flat(ell(x + 1, y, 4 * s, 3 * s), '#fffbe0', 0) + '</g>')

def gun(n):
    """Returns (svg text, viewbox size, muzzle, trigger grip, support grip)."""
    doc = Doc(f'gun{n}')
    P = PALS[n]
    b = []
    if n == 1:
        W, H = 48, 34
        b.append(solid(doc, 'M10,13 L23,13 L21,29 Q20,32 16,32 L9,32 Q5,32 6,28 Z', ('#e8b060', '#b8741e', '#8f5514', '#5f3a0c'), 4))
        b.append(solid(doc, rrect(6, 3, 38, 12, 3.5), P, 5))
        b.append(solid(doc, rrect(40, 5, 6, 8, 2), DARK, 2, rim=False))
        b.append(line('M20,16 Q21,23 28,17', 3))
        b.append(line('M11,6 V11 M15,6 V11 M19,6 V11', 2, '#a86a10'))
        b.append(flat(rrect(26, 6, 10, 3, 1.5), '#fff8cc', 0))
        b.append(flash(doc, 47, 9, 0.9))
        M, G1, G2 = (46.5, 9), (15, 20), (18, 25)
    elif n == 2:
        W, H = 94, 30
        b.append(solid(doc, 'M2,13 L26,10 L31,15 L29,21 L7,27 Q1,28 1,22 Z', P, 5))
        b.append(solid(doc, rrect(42, 5, 48, 7, 3), METAL, 3))
        b.append(solid(doc, rrect(44, 12, 36, 5, 2), DARK, 2, rim=False))
        b.append(solid(doc, 'M30,16 L39,16 L37,28 L29,27 Z', ('#ff9a8a', '#b1221f', '#8a1a18', '#5e1012'), 3))
        b.append(solid(doc, rrect(24, 6, 22, 13, 3.5), P, 5))
        b.append(solid(doc, rrect(56, 10, 21, 10, 3.5), ('#ffb3a6', '#c92e27', '#9c1d1b', '#6b1213'), 4))
        b.append(line('M60,13 V17 M64,13 V17 M68,13 V17 M72,13 V17', 1.8, '#6b1213'))
        b.append(line('M36,19 Q38,25 44,19', 3))
        b.append(flash(doc, 93, 8.5, 1.0))
        M, G1, G2 = (91.5, 8.5), (33, 21), (66, 16)
    elif n == 3:
        W, H = 100, 48
        b.append(solid(doc, rrect(50, 12, 40, 17, 4), METAL, 4))
        b.append(line('M58,14 V27 M64,14 V27 M70,14 V27', 2.5, '#302c44'))
        b.append(solid(doc, 'M19,30 L31,30 L29,45 L17,45 Z', DARK, 3, rim=False))
        b.append(solid(doc, rrect(4, 8, 52, 26, 9), P, 7))
        b.append(solid(doc, ell(38, 33, 11, 10), ('#a8e070', '#4f9e2c', '#357a22', '#215418'), 5))
        b.append(flat(ell(38, 33, 4, 4), '#1b1320', 0))
        b.append(solid(doc, rrect(20, 1, 22, 9, 3.5), METAL, 3))
        b.append(flat(rrect(10, 16, 28, 5, 2.5), '#eaff9c', 2.5))
        b.append(solid(doc, rrect(85, 8, 13, 25, 5), P, 5))
        b.append(flat(ell(97, 20.5, 2.5, 7), '#1b1320', 0))
        b.append(flash(doc, 99, 20.5, 1.2))
        M, G1, G2 = (98.5, 20.5), (25, 32), (64, 27)
    elif n == 4:
        W, H = 92, 38
        b.append(solid(doc, 'M22,22 L32,22 L30,35 L20,34 Z', DARK, 3, rim=False))
        b.append(solid(doc, rrect(57, 8, 26, 12, 4), METAL, 3))
        for x in (63, 69, 75):
            b.append(flat(ell(x, 14, 2.6, 7.5), '#ff9cf5', 2.2))
        b.append(solid(doc, 'M4,11 L40,6 L60,8 L60,23 L40,25 L11,27 Q3,27 3,20 Z', P, 6))
        b.append(solid(doc, rrect(80, 6, 10, 16, 4), P, 4))
        b.append(solid(doc, rrect(36, 21, 15, 11, 3.5), ('#ffe0fb', '#ff7ae8', '#d84fc4', '#9a2f8c'), 3))
        b.append(flat('M12,14 L38,11', 'none', 0) + line('M12,15 L38,11.5', 2.5, '#e4b8ff'))
        b.append(flash(doc, 91, 14, 1.0))
        M, G1, G2 = (90, 14), (27, 27), (66, 21)
    elif n == 5:
        W, H = 94, 40
        b.append(solid(doc, 'M20,26 L31,26 L29,38 L18,37 Z', DARK, 3, rim=False))
        b.append(solid(doc, rrect(55, 11, 30, 13, 4.5), METAL, 3))
        b.append(line('M63,11 V24 M70,11 V24 M77,11 V24', 3, '#302c44'))
        b.append(solid(doc, rrect(4, 10, 56, 19, 7), P, 6))
        b.append(solid(doc, rrect(11, 1, 34, 12, 6), ('#e8ffff', '#7ff6ff', '#3fc8e0', '#1f8aa8'), 4))
        b.append(line('M17,5 H38', 2.2, '#ffffff'))
        b.append(solid(doc, rrect(82, 9, 10, 16, 4), P, 4))
        b.append(flat(rrect(14, 18, 30, 4, 2), '#a8e4ff', 0))
        b.append(flash(doc, 93, 17, 1.1))
        M, G1, G2 = (92, 17), (25, 30), (67, 24)
    elif n == 6:
        W, H = 104, 50
        # Bar, then the two chain rows (posed by the cutting motion so the teeth crawl), engine on top.
        bar = 'M38,13 L94,15 Q102,22 94,29 L38,31 Z'
        b.append(solid(doc, bar, STEEL, 4))
        cid = doc.nid('clip')
        doc.defs.append(f'<clipPath id="{cid}"><path d="M34,6 H106 V40 H34 Z"/></clipPath>')
        top = ' '.join(f'M{x},13.6 l3,-4 l3,4.2 Z' for x in range(30, 100, 7))
        bot = ' '.join(f'M{x},30.4 l3,4 l3,-4.2 Z' for x in range(30, 100, 7))
        b.append(f'<g clip-path="url(#{cid})"><g id="gun6-chainT">{flat(top, "#3c384f", 1.6)}</g>'
                 f'<g id="gun6-chainB">{flat(bot, "#3c384f", 1.6)}</g></g>')
        b.append(flat('M94,15 Q102,22 94,29', 'none', 0) + line('M95,13 Q104,22 95,31', 2.5, '#3c384f'))
        b.append(line('M44,22 H88', 2.5, '#a9adc2'))
        b.append(solid(doc, rrect(1, 16, 13, 17, 5), DARK, 3, rim=False))
        b.append(solid(doc, rrect(8, 8, 36, 32, 9), P, 7))
        b.append(line('M14,9 Q25,-6 40,10', 6))
        b.append(line('M14,9 Q25,-6 40,10', 2.5, '#5a5670'))
        b.append(flat(rrect(16, 20, 18, 4, 2), '#ffd08a', 0))
        b.append(line('M17,28 H33 M17,33 H33', 2.2, '#9a3f0a'))
        b.append(f'<g id="gun6-spark" display="none">' +
                 line('M94,12 l5,-9 M88,12 l-1,-10 M97,15 l5,-6 M82,12 l-4,-8', 2.4, '#ffd23a') + flat(ell(96, 14, 3, 3), '#fffbe0', 0) + '</g>')
        M, G1, G2 = (100, 22), (7, 25), (27, 3)
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}" overflow="visible">'
           f'<defs>{"".join(doc.defs)}</defs>{"".join(b)}</svg>\n')
    return svg, (W, H), M, G1, G2
