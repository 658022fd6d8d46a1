"""The mech: its body and walk, its two gun pictures and their firing frames. Run it to rewrite them."""
from lib import *
from hero import OUTDIR
import lib

# The mech's canvas is larger than a hero's, so its outline is thicker in proportion.
lib.SW = 5.5
STEELB = ('#d8e4ec', '#8aa0b0', '#647a8a', '#445562')
ORANGE = ('#ffd08a', '#ff8a1c', '#d8630f', '#9a3f0a')
DARKM = ('#6a6680', '#3c384f', '#2b283b', '#1f1c2c')
GLASS = ('#e8ffff', '#7ff6ff', '#3fc8e0', '#1f8aa8')
BACKS = ('#9aaab8', '#5e7080', '#485866', '#323e48')

def gun_svg(side):
    d = Doc(f'mechgun{side}')
    b = []
    if side == 'l':
        # Front arm: a three-barrel cannon hanging from the shoulder mount at the picture's centre.
        b.append(f'<g id="mechgunl-kick">')
        b.append(solid(d, capsule((135, 100), (146, 136), 13, 12), DARKM, 4, rim=False))
        b.append(f'<g id="mechgunl-barrels">')
        for y in (130, 140, 150):
            b.append(solid(d, rrect(158, y - 4.5, 37, 9, 4), STEELB, 3))
        b.append('</g>')
        b.append(solid(d, rrect(100, 118, 60, 44, 12), ORANGE, 8))
        b.append(solid(d, rrect(152, 122, 12, 36, 4), DARKM, 3, rim=False))
        b.append(line('M110,150 L124,130 M122,154 L138,128 M134,156 L148,128', 4, '#9a3f0a', ' opacity="0.5"'))
        b.append(solid(d, ell(135, 100, 19, 19), STEELB, 6))
        b.append(flat(ell(135, 100, 7, 7), '#3c384f', 2.5))
        b.append('</g>')
        mx, my = 194, 140
    else:
        # Rear arm, behind the body: a long rail cannon that reaches past the hull.
        b.append(f'<g id="mechgunr-kick">')
        b.append(solid(d, capsule((135, 100), (150, 134), 12, 11), ('#4a4660', '#2b283b', '#211e2e', '#17141f'), 3, rim=False))
        b.append(solid(d, rrect(196, 133, 70, 14, 5), BACKS, 4))
        b.append(line('M206,140 H258', 3, '#7ff6ff'))
        b.append(solid(d, rrect(258, 129, 12, 22, 4), ('#c08a5a', '#c4561a', '#9a3f0a', '#6a2a08'), 3))
        b.append(solid(d, rrect(118, 120, 84, 40, 12), ('#e0a070', '#c4561a', '#9a3f0a', '#6a2a08'), 7))
        b.append(solid(d, rrect(132, 128, 50, 10, 4), ('#b8fff8', '#3fc8e0', '#1f8aa8', '#146070'), 2))
        b.append(solid(d, ell(135, 100, 17, 17), BACKS, 5))
        b.append('</g>')
        mx, my = 270, 140
    # The shot: a flash at the muzzle and a glow that fades over the next frames.
    pts = []
    for i in range(12):
        a = math.radians(i * 30)
        r = (22 if i % 2 == 0 else 9) * (1.5 if i in (0,) else 1)
        pts.append((mx + 10 + r * math.cos(a), my + r * math.sin(a) * 0.8))
    fl = 'M' + ' L'.join(f'{f(x)},{f(y)}' for x, y in pts) + ' Z'
    if side == 'l':
        b.append(f'<g id="mechgun{side}-flash" display="none">' + flat(fl, '#ffd23a', 3) +
                 flat(ell(mx + 6, my, 9, 6), '#fffbe0', 0) + '</g>')
    else:
        # The muzzle sits on the canvas edge, so the shot shows as the rail flaring up.
        b.append(f'<g id="mechgun{side}-flash" display="none">' + flat(rrect(194, 131, 74, 18, 8), '#7ff6ff', 3, ' opacity="0.85"') +
                 line('M202,140 H262', 4, '#ffffff') + flat(ell(258, 140, 12, 14), '#fffbe0', 3) + '</g>')
    b.append(f'<g id="mechgun{side}-smoke" display="none">' +
             flat(ell(mx + 8 - (20 if side == 'r' else 0), my - 8, 8, 7), '#d9dce8', 2.5, ' opacity="0.8"') +
             flat(ell(mx + 16 - (24 if side == 'r' else 0), my - 18, 6, 5), '#d9dce8', 2.5, ' opacity="0.6"') + '</g>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="270" height="200" viewBox="0 0 270 200" overflow="visible">'
            f'<!-- Mech {"front" if side == "l" else "rear"} gun; mounts at the centre, fires from ({mx},{200-my}) counted from the lower left. -->'
            f'<defs>{"".join(d.defs)}</defs>{"".join(b)}</svg>\n')

def mech():
    d = Doc('mech')
    piv = {}
    def leg(side, hip, dx):
        pal = STEELB if side == 'F' else BACKS
        knee = (hip[0] + 30, hip[1] + 38); ankle = (hip[0] + 4, hip[1] + 86)
        piv['thigh' + side], piv['shin' + side], piv['foot' + side] = hip, knee, ankle
        o = [f'<g id="mech-thigh{side}">', solid(d, capsule(hip, knee, 20, 15), pal, 7)]
        o.append(f'<g id="mech-shin{side}">')
        o.append(solid(d, capsule(knee, ankle, 15, 12), pal, 6))
        o.append(solid(d, capsule((knee[0] - 10, knee[1] + 6), (ankle[0] - 4, ankle[1] - 20), 4, 4), DARKM, 2, rim=False))
        o.append(f'<g id="mech-foot{side}">')
        ax, ay = ankle
        o.append(solid(d, f'M{ax-34},{ay+22} L{ax-28},{ay+2} Q{ax},{ay-8} {ax+26},{ay+2} L{ax+40},{ay+22} Z',
                       ORANGE if side == 'F' else ('#e0a070', '#c4561a', '#9a3f0a', '#6a2a08'), 6))
        o.append(line(f'M{ax-30},{ay+19} H{ax+38}', 4))
        o.append(solid(d, ell(ax, ay, 11, 11), DARKM, 3, rim=False))
        o.append('</g>')
        o.append(solid(d, ell(knee[0], knee[1], 15, 15), DARKM, 4))
        o.append(flat(ell(knee[0], knee[1], 5, 5), '#ffd23a', 2))
        o.append('</g></g>')
        return ''.join(o)
    parts = [f'<g id="mech-shadow">' + flat(ell(128, 296, 84, 6), '#1b1320', 0, ' opacity="0.3"') + '</g>']
    piv['shadow'] = (128, 296)
    parts.append('<g id="mech-gunR"><g transform="translate(-4 30)">{{include:heroes/mech_gun_r.svg}}</g></g>')
    parts.append('<g id="mech-body">')
    parts.append(leg('B', (104, 188), -20))
    parts.append('<g id="mech-hull">')
    # Exhausts and an antenna at the back, then the hull, the cockpit glass and its pilot.
    parts.append(solid(d, rrect(50, 64, 16, 40, 6), DARKM, 4, rim=False))
    parts.append(line('M72,60 L62,18', 4) + flat(ell(62, 16, 5, 5), '#ff5a4a', 2.5))
    parts.append(solid(d, 'M62,92 C60,56 84,44 118,44 C160,44 196,60 198,104 C200,150 184,186 140,192 L96,192 C70,190 60,160 62,92 Z', STEELB, 10))
    parts.append(line('M70,150 C100,160 150,162 192,144', 3, '#445562'))
    parts.append(solid(d, rrect(76, 158, 40, 18, 5), ORANGE, 4))
    parts.append(line('M82,160 L90,174 M94,160 L102,174 M106,160 L114,174', 4, '#1b1320'))
    parts.append(solid(d, 'M120,58 C150,50 184,62 188,96 C190,116 176,126 150,126 C130,126 118,114 116,96 Z', ('#3c384f', '#2b283b', '#211e2e', '#17141f'), 4, rim=False))
    # Pilot: helmet, visor and a grin.
    parts.append(solid(d, ell(150, 96, 20, 20), ('#ffd9b3', '#eaa878', '#c98656', '#9c5f38'), 5))
    parts.append(solid(d, 'M128,92 C128,70 142,64 154,64 C168,64 176,74 176,88 L128,92 Z', ORANGE, 4))
    parts.append(flat(rrect(146, 84, 26, 9, 4), '#7ff6ff', 2.5))
    parts.append(line('M152,106 Q160,110 167,104', 2.5))
    parts.append(flat('M120,58 C150,50 184,62 188,96 C190,116 176,126 150,126 C130,126 118,114 116,96 Z', '#7ff6ff', 4, ' fill-opacity="0.28"'))
    parts.append(flat('M130,66 C146,58 164,60 172,68 C160,64 144,66 134,74 Z', '#ffffff', 0, ' opacity="0.7"'))
    parts.append(flat(ell(84, 120, 6, 6), '#ffd23a', 2.5) + flat(ell(100, 120, 6, 6), '#ff5a4a', 2.5))
    parts.append('</g>')
    piv['hull'] = (128, 186)
    parts.append(leg('F', (132, 190), 0))
    parts.append('</g>')
    piv['body'] = (128, 296)
    parts.append('<g id="mech-gunL"><g transform="translate(-4 55)">{{include:heroes/mech_gun_l.svg}}</g></g>')
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="270" height="300" viewBox="0 0 270 300">\n'
           '<!-- The mech in its rest pose with both guns; mech.rig walks it (guns are separate pictures in play). -->\n'
           f'<defs>{"".join(d.defs)}</defs>\n' + '\n'.join(parts) + '\n</svg>\n')
    L = ['# The mech: a heavy reverse-knee walk and the shop preview (see RIGS.md).', 'svg mech.svg', 'prefix mech-', '']
    for k, (x, y) in piv.items():
        L.append(f'pivot {k} {f(x)} {f(y)}')
    L += ['', '# Fifteen frames: each foot plants with a stomp (the hull dips and squashes), lifts and swings.',
          'motion walk 15 loop spline', '  hide gunL gunR']
    fr = (1, 4.75, 8.5, 12.25)
    C, Mid, Push, Pass = (-14, 10), (0, 0), (14, -8), (-4, -22)   # thigh r, shin r (relative)
    def lk(side, t, s):
        return f'thigh{side} r={t} shin{side} r={s} foot{side} r={-(t + s)}'
    for k, pf, pb in zip(fr, (C, Mid, Push, Pass), (Push, Pass, C, Mid)):
        L.append(f'  key {k} {lk("F", *pf)} {lk("B", *pb)}')
    for k, y, sy in zip(fr, (2, -1, 2, -1), (0.96, 1.0, 0.96, 1.0)):
        L.append(f'  key {k} body y={y} hull sy={sy} r={1.5 if y > 0 else -1}')
    for k, sx in zip(fr, (1.06, 0.95, 1.06, 0.95)):
        L.append(f'  key {k} shadow sx={sx}')
    return svg, '\n'.join(L) + '\n'

def gun_rig(side):
    L = [f'# Mech {"front" if side == "l" else "rear"} gun: 1 ready, 2 the shot, 3 and 4 settle, 5 ready again.',
         f'svg mech_gun_{side}.svg', f'prefix mechgun{side}-', 'pivot kick 135 100', '',
         'motion fire 5 once smooth',
         '  key 1 kick x=0 r=0 flash show=0 smoke show=0',
         '  key 2 kick x=-9 r=-3 flash show=1',
         '  key 3 kick x=-5 r=-1.5 flash show=0 smoke show=1',
         '  key 4 kick x=-1.5 r=0 smoke show=1',
         '  key 5 kick x=0 r=0 smoke show=0']
    if side == 'l':
        L.insert(4, 'pivot barrels 176 140')
        L[-4] += ' barrels sy=1'
        L[-3] += ' barrels sy=0.9'
        # The barrels spring back by the last frame, which stays on screen after the shot.
        L[-2] += ' barrels sy=0.97'
        L[-1] += ' barrels sy=1'
    return '\n'.join(L) + '\n'

if __name__ == '__main__':
    svg, rig = mech()
    open(f'{OUTDIR}/mech.svg', 'w').write(svg)
    open(f'{OUTDIR}/mech.rig', 'w').write(rig)
    for s in 'lr':
        open(f'{OUTDIR}/mech_gun_{s}.svg', 'w').write(gun_svg(s))
        open(f'{OUTDIR}/mech_gun_{s}.rig', 'w').write(gun_rig(s))
