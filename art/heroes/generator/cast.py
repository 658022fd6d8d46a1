"""The five heroes: faces, builds, gear and colours. Run it to rewrite hero_N.svg, hero_N.rig and gun_N.svg."""
from hero import *

def eyes(h, d, pairs, brows, lid=None):
    """Open eyes (white, pupil, glint) and a crossed-out pair for the killed pose."""
    o = [f'<g id="{h.id("eyes")}">']
    xs = [f'<g id="{h.id("eyesX")}" display="none">']
    for (x, y, rx, ry) in pairs:
        o.append(flat(ell(x, y, rx, ry), '#ffffff', 2.5))
        o.append(flat(ell(x + rx * 0.35, y + 0.5, rx * 0.55, ry * 0.55), '#1b1320', 0))
        o.append(flat(ell(x + rx * 0.15, y - ry * 0.3, 1.2, 1.2), '#ffffff', 0))
        if lid:
            o.append(flat(f'M{f(x-rx-1)},{f(y-1)} Q{f(x)},{f(y-ry-3)} {f(x+rx+1)},{f(y-1)} Q{f(x)},{f(y-ry+1)} {f(x-rx-1)},{f(y-1)} Z', lid, 0))
        r = min(rx, ry) * 0.9
        xs.append(line(f'M{f(x-r)},{f(y-r)} L{f(x+r)},{f(y+r)} M{f(x+r)},{f(y-r)} L{f(x-r)},{f(y+r)}', 3))
    o.append('</g>'); xs.append('</g>')
    return ''.join(o) + ''.join(xs) + ''.join(flat(b, '#1b1320', 0) for b in brows)

SKIN_TAN = ('#ffd9b0', '#efb07a', '#d08a55', '#a8643a')
SKIN_LIGHT = ('#fff0e0', '#f6c9a4', '#dda27c', '#b07656')
SKIN_DARK = ('#c98a62', '#8e5634', '#6e3e24', '#4c2a18')
SKIN_MED = ('#f5c69a', '#d89464', '#b47044', '#84502e')
BLACKISH = ('#7e7488', '#5a5060', '#433b48', '#2c2630')

# ---------------------------------------------------------------------------------------------------- hero 1
def head1(h, d):
    o = []
    # The bandana's knot and two loose ends behind the head: hero 1's outline at a glance.
    o.append(f'<g id="{h.id("tail")}">')
    o.append(solid(d, 'M-27,-12 C-36,-14 -44,-10 -50,-2 C-44,-2 -38,-4 -33,-6 C-38,0 -42,8 -44,16 C-36,12 -30,4 -26,-3 Z',
                   ('#ff8a7a', '#e0362c', '#b1221f', '#7a1416'), 4))
    o.append(solid(d, ell(-27, -8, 5, 5), ('#ff8a7a', '#e0362c', '#b1221f', '#7a1416'), 2))
    o.append('</g>')
    o.append(solid(d, ell(-23, 4, 7, 9), SKIN_TAN, 3))
    o.append(solid(d, 'M-26,-10 C-27,-32 -10,-40 6,-40 C24,-40 32,-28 32,-10 L33,8 C33,26 22,36 4,36 C-14,36 -26,26 -27,8 Z', SKIN_TAN, 7))
    o.append(solid(d, 'M-28,-4 C-31,-30 -12,-43 6,-43 C22,-43 33,-33 34,-20 C20,-27 0,-27 -14,-19 L-18,-2 Z', ('#8a6a55', '#4f3526', '#3b271c', '#281a12'), 5))
    # Bandana with its knot at the back.
    o.append(solid(d, 'M-29,-13 C-10,-26 16,-27 35,-21 L35,-11 C16,-17 -8,-15 -28,-2 Z', ('#ff8a7a', '#e0362c', '#b1221f', '#7a1416'), 4))
    o.append(line('M-20,-14 L-16,-10 M4,-21 L7,-17 M22,-19 L24,-15', 2, '#7a1416'))
    # Beard, moustache, mouth and nose.
    o.append(solid(d, 'M-25,2 C-24,28 -8,46 10,46 C27,46 37,32 35,10 C31,15 25,15 19,13 C13,11 6,13 2,17 C-4,17 -13,12 -17,0 Z', ('#b07a52', '#7a4a2c', '#5e3820', '#402414'), 6))
    o.append(flat('M15,23 C19,26 25,26 29,22 C27,30 18,31 15,23 Z', '#5a1e1e', 2.5))
    o.append(solid(d, 'M2,15 C9,8 20,8 27,12 C31,14 34,13 36,17 C29,22 20,20 14,18 C10,20 5,20 1,18 Z', ('#c4906a', '#6a3e24', '#52301c', '#3a2012'), 3))
    o.append(solid(d, 'M27,-3 C38,-2 41,10 31,13 C27,13 25,9 26,6 Z', SKIN_TAN, 3))
    o.append(eyes(h, d, [(9, -4, 5.5, 6.5), (24, -4, 3.6, 6)],
                  ['M1,-13 L18,-12 L17,-7 L2,-8 Z', 'M21,-12 L33,-13 L32,-8 L22,-8 Z']))
    return ''.join(o)

def torso1(h, d, cx, ty, sw, ww, by):
    o = []
    # Bandolier across the chest.
    o.append(solid(d, f'M{cx-sw+8},{ty+2} L{cx-sw+20},{ty-1} L{cx+ww+2},{by-10} L{cx+ww-10},{by-8} Z', ('#b08a60', '#6e4e30', '#553a22', '#3a2616'), 3))
    for i in range(5):
        t = 0.18 + i * 0.16
        x = (cx - sw + 14) + (cx + ww - 4 - (cx - sw + 14)) * t
        y = (ty + 1) + (by - 9 - ty - 1) * t
        o.append(flat(rrect(x - 2.5, y - 6, 5, 9, 2), '#ffd23a', 2))
    # Dog tag chain.
    o.append(line(f'M{cx+2},{ty} Q{cx+10},{ty+16} {cx+18},{ty}', 1.6, '#d9dce8'))
    return ''.join(o)

H1 = dict(hip=(78, 150), hipF=(85, 150), hipB=(70, 148), cx=78, ty=97, sw=31, ww=26,
          neck=(84, 96), head_at=(85, 53), SN=(70, 105), SB=(99, 102), armR=(10.5, 9),
          skin=SKIN_TAN, shirt=('#c8d888', '#7d8f3c', '#5f6f2a', '#44501e'),
          pants=('#eed9a0', '#c4a460', '#9c7e44', '#6e5630'), boots=('#7e7488', '#5a5060', '#433b48', '#2c2630'),
          sleeve=SKIN_TAN, sleeveB=SKIN_MED, fore=SKIN_TAN, foreB=SKIN_MED, thighR=11,
          glove=('#c09070', '#7a4e32', '#5e3a24', '#40261a'), gloveB=('#9a6a4a', '#5e3a24', '#4a2c1a', '#301c10'),
          cuff=('#ff8a7a', '#e0362c', '#b1221f', '#7a1416'),
          head=head1, torso_detail=torso1, tails=[('tail', (85 - 27, 53 - 8))])


HAIR_ORANGE = ('#ffc08a', '#f07a2a', '#c4561a', '#8a3a10')
BLACK_GLOVE = ('#6f6a80', '#3c384f', '#2b283b', '#1f1c2c')
BLACK_GLOVE_B = ('#4a4660', '#2b283b', '#211e2e', '#17141f')
BROWN = ('#a5825c', '#7c5b3d', '#5f4530', '#463221')

# ---------------------------------------------------------------------------------------------------- hero 2
def head2(h, d):
    o = []
    o.append(f'<g id="{h.id("tail")}">')
    o.append(solid(d, 'M-18,-30 C-36,-32 -46,-16 -44,0 C-43,12 -48,24 -56,30 C-42,32 -30,18 -30,4 C-30,-6 -24,-14 -14,-17 Z', HAIR_ORANGE, 5))
    o.append(line('M-40,-6 C-42,6 -46,16 -50,24', 2, '#8a3a10'))
    o.append('</g>')
    o.append(solid(d, ell(-18, 4, 5.5, 7), SKIN_LIGHT, 3))
    o.append(solid(d, 'M-22,-8 C-23,-30 -8,-38 6,-38 C22,-38 29,-26 29,-8 C29,8 26,22 14,30 C8,34 0,34 -6,30 C-16,24 -22,12 -22,0 Z', SKIN_LIGHT, 6))
    o.append(flat(ell(6, 12, 5, 3), '#ff8a8a', 0, ' opacity="0.5"'))
    o.append(flat('M12,17 C16,19 22,19 26,15 C24,22 15,23 12,17 Z', '#c0403a', 2.2))
    o.append(solid(d, 'M25,1 C31,3 32,9 26,10 Z', SKIN_LIGHT, 2))
    o.append(solid(d, 'M-25,-2 C-28,-30 -8,-45 8,-43 C24,-42 34,-30 31,-13 C26,-21 19,-24 13,-22 C9,-14 1,-10 -8,-12 C-12,-8 -15,-4 -17,3 Z', HAIR_ORANGE, 6))
    o.append(solid(d, rrect(-21, -26, 6, 9, 2.5), ('#b8fff0', '#2fb5a0', '#1f8a7a', '#156056'), 2))
    o.append(eyes(h, d, [(9, -3, 5, 6.5), (23, -3, 3.4, 6)],
                  ['M2,-13 Q9,-17 16,-13 L15,-11 Q9,-14 3,-11 Z', 'M20,-13 Q25,-16 30,-13 L29,-11 Q25,-13 21,-11 Z']))
    o.append(line('M3,-8 L1,-10 M4,-9.5 L3,-12', 1.6))
    return ''.join(o)

def torso2(h, d, cx, ty, sw, ww, by):
    o = []
    o.append(solid(d, f'M{cx-8},{ty-2} L{cx+2},{ty+22} L{cx+12},{ty-2} Z', ('#3c384f', '#2b283b', '#211e2e', '#17141f'), 2, rim=False))
    o.append(line(f'M{cx+2},{ty+22} L{cx+4},{by-10}', 2, '#156056'))
    o.append(solid(d, f'M{cx-sw+4},{ty+4} L{cx-sw+12},{ty} L{cx+ww},{by-12} L{cx+ww-6},{by-8} Z', BROWN, 3))
    o.append(solid(d, rrect(cx - sw - 1, ty + 26, 10, 14, 3), BROWN, 2))
    return ''.join(o)

H2 = dict(hip=(78, 151), hipF=(84, 151), hipB=(72, 149), cx=78, ty=99, sw=22, ww=18,
          neck=(82, 97), head_at=(83, 56), SN=(72, 106), SB=(92, 103), armR=(8.5, 7.5), neckR=8,
          skin=SKIN_LIGHT, shirt=('#9ff0e0', '#2fb5a0', '#1f8a7a', '#156056'),
          pants=('#8a8aa0', '#4a4a60', '#363648', '#262634'), boots=BROWN, thighR=9,
          sleeve=('#9ff0e0', '#2fb5a0', '#1f8a7a', '#156056'), sleeveB=('#5fc0b0', '#1f8a7a', '#156056', '#0e403a'),
          fore=SKIN_LIGHT, foreB=('#f0c0a0', '#d8a080', '#b8805e', '#8a5a40'),
          cuff=('#9ff0e0', '#2fb5a0', '#1f8a7a', '#156056'), glove=BLACK_GLOVE, gloveB=BLACK_GLOVE_B,
          belt=BROWN, head=head2, torso_detail=torso2, tails=[('tail', (83 - 16, 56 - 22))])

# ---------------------------------------------------------------------------------------------------- hero 3
HELMET = ('#b8d088', '#5f7a34', '#4a6028', '#33431c')
def head3(h, d):
    o = []
    o.append(solid(d, ell(-21, 4, 6, 8), SKIN_MED, 3))
    o.append(solid(d, 'M-24,-6 C-24,-26 -10,-34 6,-34 C22,-34 30,-24 30,-6 L31,14 C31,28 22,35 6,35 C-10,35 -22,28 -24,14 Z', SKIN_MED, 6))
    o.append(flat('M-20,10 C-18,28 -6,33 6,33 C22,33 29,26 29,12 C24,17 12,19 2,15 C-6,14 -14,12 -20,10 Z', '#84502e', 0, ' opacity="0.35"'))
    o.append(line('M-17,-6 C-18,10 -14,24 -8,32', 2.5, '#3c384f'))
    o.append(solid(d, 'M27,1 C37,3 37,12 28,13 Z', SKIN_MED, 3))
    o.append(line('M12,22 Q19,23 25,21', 2.8))
    o.append(solid(d, capsule((24, 21), (39, 18), 2.6, 2.6), ('#e8c090', '#a06a3a', '#7a4e28', '#52341a'), 2, rim=False))
    o.append(flat(ell(40, 18, 2.4, 2.4), '#ff7a1c', 1.5))
    o.append(eyes(h, d, [(10, 0, 4.8, 5.5), (24, 0, 3.3, 5)],
                  ['M1,-8 L18,-6 L17,-3 L2,-4 Z', 'M21,-6 L32,-7 L31,-3 L22,-3 Z'], lid=SKIN_MED[1]))
    o.append(solid(d, 'M-33,-3 C-36,-36 -12,-51 8,-51 C29,-51 41,-37 39,-8 C31,-12 17,-15 4,-15 C-10,-15 -23,-10 -33,-3 Z', HELMET, 7))
    o.append(line('M-20,-36 L-4,-46 M-26,-24 L4,-44 M-24,-12 L18,-44 M-8,-14 L28,-38', 1.8, '#33431c', ' opacity="0.7"'))
    o.append(solid(d, rrect(8, -31, 28, 11, 5.5), ('#8d8aa0', '#3c384f', '#2b283b', '#1f1c2c'), 2, rim=False))
    o.append(flat(ell(16, -25.5, 5, 3.5), '#7ff6ff', 2) + flat(ell(29, -25.5, 4, 3.5), '#7ff6ff', 2))
    o.append(flat(ell(15, -27, 1.8, 1), '#ffffff', 0) + flat(ell(28, -27, 1.5, 1), '#ffffff', 0))
    return ''.join(o)

def back3(h, d, cx, ty, sw, ww, by):
    """A field radio on the back with its whip antenna: hero 3's outline at a glance."""
    o = [line(f'M{cx-sw-2},{ty+4} C{cx-sw-4},{ty-20} {cx-sw-6},{ty-44} {cx-sw-8},{ty-66}', 5),
         line(f'M{cx-sw-2},{ty+4} C{cx-sw-4},{ty-20} {cx-sw-6},{ty-44} {cx-sw-8},{ty-66}', 2, '#5a5060'),
         flat(ell(cx - sw - 8, ty - 67, 3.2, 3.2), '#e0362c', 2)]
    o.append(solid(d, rrect(cx - sw - 12, ty + 2, 26, 44, 6), HELMET, 5))
    o.append(solid(d, rrect(cx - sw - 8, ty + 10, 14, 9, 3), ('#8d8aa0', '#3c384f', '#2b283b', '#1f1c2c'), 2, rim=False))
    o.append(flat(ell(cx - sw - 4, ty + 30, 2.4, 2.4), '#ffd23a', 1.5))
    return ''.join(o)

VEST = ('#f0dca8', '#c8aa6a', '#a08448', '#705c30')
def torso3(h, d, cx, ty, sw, ww, by):
    o = [solid(d, rrect(cx - sw + 3, ty + 4, 2 * sw - 4, 44, 8), VEST, 5)]
    for x in (cx - 12, cx + 2):
        o.append(solid(d, rrect(x, ty + 24, 12, 14, 3), ('#e0c890', '#a08448', '#826a38', '#5a4a26'), 2))
    o.append(solid(d, rrect(cx + sw - 12, ty + 4, 9, 16, 3), ('#8d8aa0', '#3c384f', '#2b283b', '#1f1c2c'), 2, rim=False))
    o.append(line(f'M{cx+sw-8},{ty+4} V{ty-8}', 2))
    return ''.join(o)

H3 = dict(hip=(78, 150), hipF=(85, 150), hipB=(71, 148), cx=78, ty=98, sw=27, ww=22,
          neck=(83, 96), head_at=(84, 57), SN=(71, 105), SB=(96, 102), armR=(9.5, 8), muzzle_x={1: 115},
          skin=SKIN_MED, shirt=('#b8c890', '#6e7f44', '#55633a', '#3c4628'),
          pants=('#a8b880', '#5f6e3a', '#4a5730', '#343e22'), boots=BLACKISH, thighR=10, kneepad=BLACKISH,
          sleeve=('#b8c890', '#6e7f44', '#55633a', '#3c4628'), sleeveB=('#8a9a68', '#55633a', '#3c4628', '#2a3218'),
          fore=SKIN_MED, foreB=('#d8a070', '#b47044', '#84502e', '#5e3820'), cuff=('#b8c890', '#6e7f44', '#55633a', '#3c4628'),
          glove=('#f0dca8', '#c8aa6a', '#a08448', '#705c30'), gloveB=('#c8aa6a', '#a08448', '#705c30', '#4a3c20'),
          head=head3, torso_detail=torso3, back=back3, kick={1: (-7, -2)})

# ---------------------------------------------------------------------------------------------------- hero 4
HOOD = ('#98b0d8', '#465a86', '#34456a', '#24304c')
SCARF = ('#ff8a7a', '#b8322c', '#8e2220', '#60161a')
def head4(h, d):
    o = []
    o.append(f'<g id="{h.id("tail")}">')
    o.append(solid(d, 'M-24,-26 C-38,-24 -48,-12 -50,4 C-49,12 -45,17 -40,20 C-41,10 -36,2 -28,0 Z', HOOD, 4))
    o.append('</g>')
    o.append(solid(d, 'M-31,12 C-37,-24 -16,-48 6,-46 C28,-44 39,-28 37,-6 L35,18 C31,30 22,37 10,39 L-20,39 C-28,31 -31,22 -31,12 Z', HOOD, 7))
    o.append(flat('M-7,-22 C8,-30 27,-25 31,-10 L32,12 C29,24 19,30 9,30 C1,30 -7,22 -9,10 Z', '#24304c', 0))
    o.append(solid(d, 'M-4,-19 C9,-26 26,-22 30,-9 L31,12 C28,22 19,28 10,28 C3,28 -3,21 -5,10 Z', SKIN_TAN, 5))
    o.append(eyes(h, d, [(11, -7, 4.6, 5.5), (25, -7, 3.2, 5)],
                  ['M3,-16 L18,-13 L17,-10 L4,-12 Z', 'M21,-13 L31,-15 L31,-11 L22,-10 Z']))
    o.append(solid(d, 'M-7,3 C5,8 21,8 34,1 L35,18 C31,30 18,37 6,37 C-4,37 -10,27 -10,16 Z', SCARF, 5))
    o.append(line('M2,16 C12,20 24,18 33,12 M4,26 C12,29 22,27 30,22', 2, '#60161a'))
    o.append(line('M-6,-21 C-12,-8 -12,10 -6,26', 2.5, '#24304c'))
    return ''.join(o)

LEATHER = ('#c09a6c', '#8f6a44', '#6e5034', '#4e3824')
def torso4(h, d, cx, ty, sw, ww, by):
    o = [solid(d, f'M{cx-sw-3},{ty+8} Q{cx-sw},{ty-4} {cx-sw+12},{ty-3} L{cx+sw-8},{ty-3} Q{cx+sw+4},{ty} {cx+sw+3},{ty+10} '
                  f'L{cx+sw-2},{ty+22} Q{cx},{ty+30} {cx-sw+2},{ty+24} Z', HOOD, 5)]
    o.append(solid(d, f'M{cx-sw+6},{ty+22} L{cx-sw+14},{ty+20} L{cx+ww},{by-12} L{cx+ww-8},{by-8} Z', LEATHER, 3))
    for i in range(3):
        o.append(flat(rrect(cx - 6 + i * 9, by - 22 + i * 3, 5, 8, 2), '#d9dce8', 1.8))
    return ''.join(o)

H4 = dict(hip=(78, 151), hipF=(84, 151), hipB=(72, 149), cx=78, ty=100, sw=24, ww=19,
          neck=(82, 98), head_at=(82, 57), SN=(71, 107), SB=(93, 104), armR=(8.5, 7.5), neckR=8, L1=30, L2=31,
          skin=SKIN_TAN, shirt=LEATHER, pants=('#a8b0a0', '#5c6658', '#464e42', '#30362c'), boots=LEATHER, thighR=9,
          sleeve=HOOD, sleeveB=('#6a80a8', '#34456a', '#24304c', '#182034'), fore=('#8d8aa0', '#4a4a60', '#363648', '#262634'),
          foreB=('#5a5670', '#363648', '#262634', '#1a1a26'), cuff=LEATHER, glove=BLACK_GLOVE, gloveB=BLACK_GLOVE_B,
          belt=LEATHER, head=head4, torso_detail=torso4, tails=[('tail', (82 - 26, 57 - 20))])

# ---------------------------------------------------------------------------------------------------- hero 5
WHITE = ('#ffffff', '#e8e8f0', '#c0c0d0', '#9090a8')
def head5(h, d):
    o = []
    o.append(solid(d, ell(-25, 4, 7, 9), SKIN_DARK, 3))
    o.append(solid(d, 'M-28,-12 C-29,-37 -10,-45 6,-45 C27,-45 35,-33 35,-12 L36,10 C36,28 25,38 6,38 C-12,38 -27,28 -28,10 Z', SKIN_DARK, 7))
    o.append(flat(ell(-6, -33, 10, 4), '#ffffff', 0, ' opacity="0.35"'))
    o.append(line('M-16,-24 L-12,-30 M-18,-27 L-8,-26 M-15,-31 L-12,-21', 2, '#c98a62'))
    o.append(solid(d, 'M28,-2 C41,0 42,13 30,15 C27,13 26,7 27,4 Z', SKIN_DARK, 3))
    o.append(flat('M13,24 C18,27 25,27 28,24 C26,30 17,31 13,24 Z', '#3a1414', 2.2))
    o.append(solid(d, 'M1,17 C9,9 22,9 30,13 C34,15 39,13 42,8 C45,17 38,24 29,21 C21,19 14,21 9,24 C4,27 -3,24 -5,18 Z', WHITE, 4))
    o.append(line('M-27,-9 C-6,-18 18,-20 35,-15', 3))
    o.append(eyes(h, d, [(25, -4, 3.4, 6)], ['M20,-13 L33,-14 L32,-9 L21,-9 Z']))
    o.append(flat(ell(10, -3, 7.5, 7.5), '#1b1320', 2))
    o.append(flat(ell(8, -5, 2.5, 1.5), '#6f6a80', 0))
    o.append(solid(d, 'M-1,-13 L18,-12 L17,-7 L0,-8 Z', WHITE, 2, rim=False))
    return ''.join(o)

def torso5(h, d, cx, ty, sw, ww, by):
    o = [solid(d, f'M{cx-sw+4},{ty+2} L{cx-sw+16},{ty} L{cx-8},{by-8} L{cx-sw+6},{by-8} Z', ('#a8aabc', '#6e7086', '#55566a', '#3c3d4c'), 4)]
    o.append(solid(d, f'M{cx+sw-4},{ty+2} L{cx+sw-16},{ty} L{cx+6},{by-8} L{cx+ww},{by-8} Z', ('#a8aabc', '#6e7086', '#55566a', '#3c3d4c'), 4))
    o.append(solid(d, rrect(cx - sw + 4, ty + 30, 14, 12, 3), ('#a8aabc', '#6e7086', '#55566a', '#3c3d4c'), 2))
    o.append(flat(f'M{cx+8},{ty+14} l3,6 l6,1 l-5,4 l2,6 l-6,-3 l-6,3 l2,-6 l-5,-4 l6,-1 Z', '#ffd23a', 1.8))
    return ''.join(o)

H5 = dict(hip=(78, 150), hipF=(86, 150), hipB=(70, 148), cx=78, ty=95, sw=34, ww=28,
          neck=(84, 94), head_at=(86, 53), SN=(68, 103), SB=(101, 100), armR=(11.5, 10), neckR=12,
          skin=SKIN_DARK, shirt=BLACKISH, pants=('#86b6e0', '#4f86b8', '#3b6893', '#2b4c6e'), boots=BLACKISH, thighR=12,
          sleeve=SKIN_DARK, sleeveB=('#a06a48', '#6e3e24', '#4c2a18', '#341c10'), fore=SKIN_DARK,
          foreB=('#a06a48', '#6e3e24', '#4c2a18', '#341c10'), cuff=('#ff8a7a', '#e0362c', '#b1221f', '#7a1416'),
          glove=BLACK_GLOVE, gloveB=BLACK_GLOVE_B, head=head5, torso_detail=torso5, L1=32, L2=33, dead_x=116)

ALL = {1: H1, 2: H2, 3: H3, 4: H4, 5: H5}



def write(n):
    h = Hero(n, ALL[n])
    svg = h.build()
    with open(f'{OUTDIR}/hero_{n}.svg', 'w') as out:
        out.write(svg)
    with open(f'{OUTDIR}/hero_{n}.rig', 'w') as out:
        out.write(h.rig())


if __name__ == '__main__':
    import sys
    for g in range(1, 7):
        with open(f'{OUTDIR}/gun_{g}.svg', 'w') as out:
            out.write(GUNS[g]['svg'])
    for n in (map(int, sys.argv[1:]) if len(sys.argv) > 1 else ALL):
        write(n)
