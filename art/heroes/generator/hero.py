"""A hero's skeleton, its drawing in the rest pose and its motions (written as a rig file, see RIGS.md)."""
import os
from lib import *
from guns import gun

GROUND = 206
# The drawings are written into the folder above this one.
OUTDIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

def gun_info():
    info = {}
    for n in range(1, 7):
        svg, wh, M, G1, G2 = gun(n)
        info[n] = dict(wh=wh, M=M, G1=G1, G2=G2, svg=svg)
    return info
GUNS = gun_info()

# Muzzle targets in canvas coordinates (y from the top): x 145, heights counted from the bottom of the 210 canvas.
GUN_SCALE = {1: 1.3, 2: 1.15, 3: 1.1, 4: 1.15, 5: 1.12, 6: 0.98}
# Recoil of the firing frame (turn about the trigger hand, push back): long guns turn less, so their muzzle stays
# near the height where the game puts the flash.
KICK = {1: (-8, -3), 2: (-3, -4), 3: (-2.5, -5), 4: (-3, -3.5), 5: (-3, -3.5)}
MUZZLE_Y = {1: 75, 2: 75, 3: 58, 4: 62, 5: 60, 6: 72}

def rot(p, c, deg):
    a = math.radians(deg)
    dx, dy = p[0] - c[0], p[1] - c[1]
    return (c[0] + dx * math.cos(a) - dy * math.sin(a), c[1] + dx * math.sin(a) + dy * math.cos(a))

class Hero:
    def __init__(self, n, P):
        self.n, self.P = n, P
        self.id = lambda s: f'hero{n}-{s}'
        self.doc = Doc(f'hero{n}')
        # Skeleton at rest.
        self.hipF, self.hipB = P['hipF'], P['hipB']
        self.Lt, self.Ls = P.get('Lt', 25), P.get('Ls', 22)
        self.rest = dict(thighF=-6, shinF=-3, bootF=0, thighB=9, shinB=6, bootB=0)
        self.SN, self.SB = P['SN'], P['SB']
        self.L1, self.L2 = P.get('L1', 30), P.get('L2', 31)
        self.hip = P['hip']
        self.neck = P['neck']
        # Where each gun sits and the arm angles that hold it.
        self.place = {}
        for g in range(1, 7):
            gi = GUNS[g]
            mx = P.get('muzzle_x', {}).get(g, 145 if g != 6 else 151)
            my = 210 - MUZZLE_Y[g]
            k = GUN_SCALE[g]
            t = (mx - k * gi['M'][0], my - k * gi['M'][1])
            self.place[g] = dict(t=t, k=k, G1=(t[0] + k * gi['G1'][0], t[1] + k * gi['G1'][1]),
                                 G2=(t[0] + k * gi['G2'][0], t[1] + k * gi['G2'][1]))
        self.arm_rest = self.arm_angles(self.place[1]['G1'], self.place[1]['G2'])

    def arm_angles(self, h_near, h_far, far_elbow_back=True):
        un, fn = ik(self.SN, h_near, self.L1, self.L2)
        uf, ff = ik(self.SB, h_far, self.L1, self.L2, far_elbow_back)
        for S, H, u, fa in ((self.SN, h_near, un, fn), (self.SB, h_far, uf, ff)):
            E = along(S, u, self.L1); W = along(E, fa, self.L2)
            if math.hypot(W[0] - H[0], W[1] - H[1]) > 1.5:
                print(f'hero {self.n}: hand misses grip by {math.hypot(W[0]-H[0], W[1]-H[1]):.1f}')
        return dict(un=un, fn=fn, uf=uf, ff=ff)

    # ---- drawing -------------------------------------------------------------------------------------
    def leg(self, side):
        P, d = self.P, self.doc
        hip = self.hipF if side == 'F' else self.hipB
        ta, sa = self.rest['thigh' + side], self.rest['shin' + side]
        knee = along(hip, ta, self.Lt)
        ankle = along(knee, sa, self.Ls)
        pants = P['pants'] if side == 'F' else P.get('pantsB', P['pants'])
        boots = P['boots']
        tr = P.get('thighR', 9.5)
        out = [f'<g id="{self.id("thigh" + side)}">']
        out.append(solid(d, capsule(hip, knee, tr, tr - 1), pants, 5))
        out.append(f'<g id="{self.id("shin" + side)}">')
        out.append(solid(d, capsule(knee, (ankle[0], ankle[1] - 2), tr - 1, tr - 2), pants, 5))
        if P.get('kneepad'):
            out.append(solid(d, ell(knee[0] + 2, knee[1] + 1, 6, 6.5), P['kneepad'], 3))
        ax, ay = ankle
        out.append(f'<g id="{self.id("boot" + side)}">')
        out.append(solid(d, f'M{f(ax-9)},{f(ay-7)} L{f(ax+5)},{f(ay-7)} Q{f(ax+17)},{f(ay-2)} {f(ax+17)},{f(ay+5)} '
                            f'L{f(ax+17)},{f(ay+10)} L{f(ax-10)},{f(ay+10)} Z', boots, 4))
        out.append(line(f'M{f(ax-9)},{f(ay+7)} H{f(ax+16)}', 3, '#1b1320'))
        out.append('</g></g></g>')
        self.pivots['thigh' + side] = hip
        self.pivots['shin' + side] = knee
        self.pivots['boot' + side] = ankle
        return ''.join(out)

    def arm_markup(self, side, A):
        """Upper arm group holding the forearm group (nested so the forearm follows), sleeve over elbow."""
        P, d = self.P, self.doc
        S = self.SN if side == 'N' else self.SB
        u, fa = (A['un'], A['fn']) if side == 'N' else (A['uf'], A['ff'])
        E = along(S, u, self.L1); W = along(E, fa, self.L2 - 5); H = along(E, fa, self.L2)
        dark = side == 'B'
        sleeve = P['sleeveB' if dark else 'sleeve']
        fore = P['foreB' if dark else 'fore']
        glove = P['glove']
        ur, fr = P.get('armR', (8.5, 7))
        fore_g = [f'<g id="{self.id("fore" + side)}">', solid(d, capsule(E, W, fr, fr - 0.5), fore, 4)]
        if P.get('cuff'):
            fore_g.append(solid(d, capsule(along(E, fa, self.L2 - 14), along(E, fa, self.L2 - 9), fr + 1.5, fr + 1.5), P['cuff'], 3))
        fore_g.append(solid(d, ell(H[0], H[1], 7.5, 7), glove, 3))
        fore_g.append(line(f'M{f(H[0]-2)},{f(H[1]-5)} Q{f(H[0]+5)},{f(H[1]-3)} {f(H[0]+5)},{f(H[1]+3)}', 2))
        fore_g.append('</g>')
        upper = solid(d, capsule(S, E, ur, fr + 0.5), sleeve, 5)
        pad = solid(d, ell(S[0] + 1, S[1] + 1, ur + 3, ur + 1.5), P['pad'], 4) if P.get('pad') else ''
        self.pivots['arm' + side] = S
        self.pivots['fore' + side] = E
        return f'<g id="{self.id("arm" + side)}">' + ''.join(fore_g) + upper + pad + '</g>'

    def torso(self):
        P, d = self.P, self.doc
        cx, ty, sw, ww = P['cx'], P['ty'], P['sw'], P['ww']
        by = 154
        t = (f'M{f(cx-ww)},{f(by)} C{f(cx-ww-2)},{f(ty+30)} {f(cx-sw)},{f(ty+22)} {f(cx-sw)},{f(ty+10)} '
             f'Q{f(cx-sw)},{f(ty)} {f(cx-sw+12)},{f(ty-1)} L{f(cx+sw-12)},{f(ty-1)} Q{f(cx+sw)},{f(ty)} {f(cx+sw+1)},{f(ty+12)} '
             f'C{f(cx+sw+3)},{f(ty+30)} {f(cx+ww+3)},{f(ty+40)} {f(cx+ww)},{f(by)} Z')
        out = [f'<g id="{self.id("torso")}">']
        nk = self.neck
        out.append(solid(d, capsule((nk[0], nk[1] + 8), (nk[0] + 1, nk[1] - 8), P.get('neckR', 10), P.get('neckR', 10)), P['skin'], 4))
        if P.get('back'):
            out.append(P['back'](self, d, cx, ty, sw, ww, by))  # gear on the back lies behind the shirt
        out.append(solid(d, t, P['shirt'], 8))
        out.append(P['torso_detail'](self, d, cx, ty, sw, ww, by))
        out.append(solid(d, rrect(cx - ww - 2, by - 9, 2 * ww + 4, 10, 3), P.get('belt', ('#8a6a55', '#5a4032', '#443024', '#2e2018')), 3))
        out.append(solid(d, rrect(cx + ww - 14, by - 10, 11, 12, 2.5), ('#fff3a0', '#ffd23a', '#e0a21c', '#a86a10'), 2))
        hx, hy = P['head_at']
        out.append(f'<g id="{self.id("head")}"><g transform="translate({f(hx)} {f(hy)})">{P["head"](self, d)}</g></g>')
        out.append('</g>')
        self.pivots['torso'] = self.hip
        self.pivots['head'] = nk
        return ''.join(out)

    def build(self):
        self.pivots = {}
        P = self.P
        parts = []
        parts.append(f'<g id="{self.id("shadow")}">' + flat(ell(80, 205, 44, 5), '#1b1320', 0, ' opacity="0.3"') + '</g>')
        parts.append(f'<g id="{self.id("body")}">')
        if P.get('behind'):
            parts.append(P['behind'](self, self.doc))
        parts.append(self.leg('B'))
        parts.append(self.torso())
        parts.append(self.leg('F'))
        parts.append('</g>')
        self.pivots['body'] = (80, 206)
        self.pivots['shadow'] = (80, 205)
        A = self.arm_rest
        parts.append(self.arm_markup('B', A))
        for g in range(1, 7):
            pl = self.place[g]
            disp = '' if g == 1 else ' display="none"'
            hand = pl['G2']
            grip = solid(self.doc, f'M{f(hand[0]-6)},{f(hand[1]-6)} Q{f(hand[0]+2)},{f(hand[1]-9)} {f(hand[0]+6)},{f(hand[1]-3)} '
                                   f'L{f(hand[0]+6)},{f(hand[1]+3)} Q{f(hand[0])},{f(hand[1]+8)} {f(hand[0]-6)},{f(hand[1]+4)} Z',
                         self.P['gloveB'], 2)
            parts.append(f'<g id="{self.id("gun" + str(g))}"{disp}><g transform="translate({f(pl["t"][0])} {f(pl["t"][1])}) scale({f(pl["k"])})">'
                         f'{{{{include:heroes/gun_{g}.svg}}}}</g>{grip}</g>')
            self.pivots['gun' + str(g)] = pl['G1']
        parts.append(self.arm_markup('N', A))
        svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="160" height="210" viewBox="0 0 160 210">\n'
               f'<!-- Hero {self.n} in the rest pose, holding the pistol; hero_{self.n}.rig moves the parts. -->\n'
               f'<defs>{"".join(self.doc.defs)}</defs>\n' + '\n'.join(parts) + '\n</svg>\n')
        return svg

    # ---- motions -------------------------------------------------------------------------------------
    def leg_keys(self, side, t, s, b):
        R = self.rest
        return {f'thigh{side}': t - R['thigh' + side],
                f'shin{side}': (s - t) - (R['shin' + side] - R['thigh' + side]),
                f'boot{side}': (b - s) - (R['boot' + side] - R['shin' + side])}

    def arm_keys(self, A):
        R = self.arm_rest
        return {'armN': A['un'] - R['un'], 'foreN': (A['fn'] - A['un']) - (R['fn'] - R['un']),
                'armB': A['uf'] - R['uf'], 'foreB': (A['ff'] - A['uf']) - (R['ff'] - R['uf'])}

    def rig(self):
        I = self.id
        L = [f'# Hero {self.n}: pivots and motions for hero_{self.n}.svg (see RIGS.md).',
             '# Angles are degrees clockwise; arm angles hold each weapon with the hands on its grips.',
             f'svg hero_{self.n}.svg', f'prefix hero{self.n}-', '']
        for k, (x, y) in self.pivots.items():
            L.append(f'pivot {k} {f(x)} {f(y)}')
        tails = self.P.get('tails', [])
        for name, (x, y) in tails:
            L.append(f'pivot {name} {f(x)} {f(y)}')
        guns = ' '.join(f'gun{g}' for g in range(1, 7))
        def key(fr, vals):
            items = ' '.join(f'{k} ' + ' '.join(f'{c}={f(v)}' for c, v in ch.items()) for k, ch in vals.items())
            L.append(f'  key {f(fr)} {items}')

        # Idle: breathe; the torso settles and the head nods after it.
        L += ['', 'motion idle 4 loop spline', f'  hide armN armB {guns}']
        key(1, {'torso': {'y': 0, 'sy': 1}, 'shadow': {'sx': 1}})
        key(3, {'torso': {'y': 2, 'sy': 0.975}, 'shadow': {'sx': 1.04}})
        key(1.6, {'head': {'r': 0, 'y': 0}})
        key(3.6, {'head': {'r': 3, 'y': 0.8}})
        for name, _ in tails:
            key(2, {name: {'r': -2}}); key(4, {name: {'r': 4}})
        key(1, {**{k: {'r': v} for k, v in self.leg_keys('F', -6, -3, 0).items()}})
        key(3, {**{k: {'r': v} for k, v in self.leg_keys('F', -8, 1, 0).items()},
                **{k: {'r': v} for k, v in self.leg_keys('B', 7, 10, 0).items()}})
        key(1, {**{k: {'r': v} for k, v in self.leg_keys('B', 9, 6, 0).items()}})

        # Walk: four poses a cycle (contact, down, pass, up) for each leg, half a cycle apart.
        L += ['', 'motion walk 9 loop spline', f'  hide armN armB {guns}']
        C, Mid, Push, Pass = (-20, -16, -10), (0, 2, 0), (20, 36, 18), (-8, 40, 22)
        frames = (1, 3.25, 5.5, 7.75)
        for fr, pf, pb in zip(frames, (C, Mid, Push, Pass), (Push, Pass, C, Mid)):
            key(fr, {**{k: {'r': v} for k, v in self.leg_keys('F', *pf).items()},
                     **{k: {'r': v} for k, v in self.leg_keys('B', *pb).items()}})
        for fr, y, lean, sx in zip(frames, (2.2, -0.4, 2.2, -0.4), (2.5, 1.5, 2.5, 1.5), (1.06, 0.96, 1.06, 0.96)):
            key(fr, {'body': {'y': y}, 'torso': {'r': lean, 'sy': 0.985 if y > 1 else 1.0}, 'shadow': {'sx': sx}})
        for fr, r in zip((1.8, 4.05, 6.3, 8.55), (-2, 1.5, -2, 1.5)):
            key(fr, {'head': {'r': r}})
        for name, _ in tails:
            for fr, r in zip((2.2, 4.45, 6.7, 8.95), (9, -5, 9, -5)):
                key(fr, {name: {'r': r}})

        # Weapons: only arms and weapon are drawn; the body pictures lie underneath.
        for g in range(1, 7):
            pl = self.place[g]
            others = ' '.join(f'gun{o}' for o in range(1, 7) if o != g)
            A = self.arm_angles(pl['G1'], pl['G2'], g != 6)
            L += ['', f'motion g{g} 1', f'  hide shadow body {others}', f'  show gun{g}']
            key(1, {k: {'r': v} for k, v in self.arm_keys(A).items()})
            if g == 6:
                continue
            # Firing: the weapon kicks up and back about the trigger hand; the arms give with it.
            kick, back = self.P.get('kick', {}).get(g, KICK[g])
            g1 = (pl['G1'][0] + back, pl['G1'][1])
            g2 = rot(pl['G2'], pl['G1'], kick); g2 = (g2[0] + back, g2[1])
            A = self.arm_angles(g1, g2)
            L += ['', f'motion g{g}fire 1', f'  hide shadow body {others}', f'  show gun{g}']
            L.append(f'  key 1 /gun{g}-flash show=1')
            key(1, {f'gun{g}': {'r': kick, 'x': back}, **{k: {'r': v} for k, v in self.arm_keys(A).items()}})

        # Saw cutting: thrust, chatter and the chain crawling; sparks while the bar bites.
        pl = self.place[6]
        L += ['', 'motion cutter 8 loop linear', f'  hide shadow body gun1 gun2 gun3 gun4 gun5', '  show gun6']
        xs = (0, 3, 6, 4, 1, 4, 6, 2)
        ys = (0, -1, 0.5, -0.5, 0, -1, 0.5, -0.5)
        rs = (0, -2, -4, -2, 0, -3, -4, -1)
        for i in range(8):
            x, y, r = xs[i], ys[i], rs[i]
            g1 = (pl['G1'][0] + x, pl['G1'][1] + y)
            g2 = rot(pl['G2'], pl['G1'], r); g2 = (g2[0] + x, g2[1] + y)
            A = self.arm_angles(g1, g2, False)
            key(i + 1, {'gun6': {'x': x, 'y': y, 'r': r}, **{k: {'r': v} for k, v in self.arm_keys(A).items()}})
            L.append(f'  key {i+1} /gun6-chainT x={f((i % 2) * 3.5)} /gun6-chainB x={f(-(i % 2) * 3.5)} '
                     f'/gun6-spark show={1 if i in (2, 3, 6, 7) else 0}')

        # Killed: flat on the back, knees up, arms flung out, eyes crossed out.
        L += ['', 'motion killed 1', f'  hide {guns}', '  hide eyes', '  show eyesX']
        H, s, rb = self.hip, 0.72, -90
        o = (self.P.get('dead_x', 114) - H[0], 206 - 22 - H[1])
        key(1, {'torso': {'r': rb, 's': s, 'x': o[0], 'y': o[1]},
                'head': {'r': 14}, 'shadow': {'sx': 1.35, 'x': -8}})
        # The legs hang from the hips, so they follow the torso's turn by hand.
        for side, (t, sh, b) in (('F', (-60, 30, 10)), ('B', (-40, 45, 30))):
            hip = self.hipF if side == 'F' else self.hipB
            k = self.leg_keys(side, t + rb, sh + rb, b + rb)
            p = (H[0] + o[0] + s * rot(hip, H, rb)[0] - s * H[0], H[1] + o[1] + s * rot(hip, H, rb)[1] - s * H[1])
            key(1, {f'thigh{side}': {'r': k[f'thigh{side}'], 's': s, 'x': p[0] - hip[0], 'y': p[1] - hip[1]},
                    f'shin{side}': {'r': k[f'shin{side}']}, f'boot{side}': {'r': k[f'boot{side}']}})
        for side, (u, fa) in (('N', (165, 185)), ('B', (25, -5))):
            S = self.SN if side == 'N' else self.SB
            R = self.arm_rest
            ru, rf = (R['un'], R['fn']) if side == 'N' else (R['uf'], R['ff'])
            q = rot(S, H, rb)
            p = (H[0] + o[0] + s * (q[0] - H[0]), H[1] + o[1] + s * (q[1] - H[1]))
            key(1, {f'arm{side}': {'r': u + rb - ru, 's': s, 'x': p[0] - S[0], 'y': p[1] - S[1]},
                    f'fore{side}': {'r': (fa - u) - (rf - ru)}})
        return '\n'.join(L) + '\n'
