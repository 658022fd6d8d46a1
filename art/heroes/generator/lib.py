"""Shape helpers shared by the hero drawings: shaded outlined fills, capsules for limbs and two-bone arms."""
import math
OUT = '#1b1320'
SW = 4

def f(v):
    s = ('%.2f' % v).rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s

class Doc:
    """Collects defs and body markup for one SVG file; ids get the file's prefix."""
    def __init__(self, prefix):
        self.prefix = prefix
        self.defs = []
        self.n = 0
    def nid(self, name=None):
        self.n += 1
        return f'{self.prefix}-{name or "p"}{self.n}'

def solid(doc, d, pal, k=6, rim=True, sw=None, extra=''):
    sw = SW if sw is None else sw
    """A filled shape with an outline, a two-tone shade towards the lower right and a rim highlight at the
    upper left. pal = (highlight, base, shade, deep shade)."""
    hi, base, s1, s2 = pal
    pid = doc.nid()
    doc.defs.append(f'<path id="{pid}" d="{d}"/>')
    doc.defs.append(f'<clipPath id="{pid}c"><use href="#{pid}"/></clipPath>')
    a, b = k * 0.4, k
    h = max(2.0, k * 0.5) + 2
    parts = [f'<g clip-path="url(#{pid}c)"{extra}>',
             f'<use href="#{pid}" fill="{s2}"/>',
             f'<use href="#{pid}" fill="{s1}" transform="translate({f(-a)} {f(-a)})"/>']
    if rim and k > 3:
        # The highlight rim is what a copy shifted down-right does not cover.
        parts.append(f'<use href="#{pid}" fill="{hi}" transform="translate({f(-b)} {f(-b)})"/>')
        parts.append(f'<g transform="translate({f(h)} {f(h)})" clip-path="url(#{pid}c)">'
                     f'<use href="#{pid}" fill="{base}" transform="translate({f(-b-h)} {f(-b-h)})"/></g>')
    else:
        parts.append(f'<use href="#{pid}" fill="{base}" transform="translate({f(-b)} {f(-b)})"/>')
    parts.append('</g>')
    if sw:
        parts.append(f'<use href="#{pid}" fill="none" stroke="{OUT}" stroke-width="{f(sw)}" stroke-linejoin="round"/>')
    return ''.join(parts)

def flat(d, fill, sw=None, extra=''):
    sw = SW if sw is None else sw
    s = f' stroke="{OUT}" stroke-width="{f(sw)}" stroke-linejoin="round" stroke-linecap="round"' if sw else ''
    return f'<path d="{d}" fill="{fill}"{s}{extra}/>'

def line(d, w=None, col=OUT, extra=''):
    w = SW if w is None else w
    return f'<path d="{d}" fill="none" stroke="{col}" stroke-width="{f(w)}" stroke-linecap="round" stroke-linejoin="round"{extra}/>'

def ell(cx, cy, rx, ry):
    return (f'M{f(cx-rx)},{f(cy)} A{f(rx)},{f(ry)} 0 1 1 {f(cx+rx)},{f(cy)} '
            f'A{f(rx)},{f(ry)} 0 1 1 {f(cx-rx)},{f(cy)} Z')

def rrect(x, y, w, h, r):
    return (f'M{f(x+r)},{f(y)} H{f(x+w-r)} Q{f(x+w)},{f(y)} {f(x+w)},{f(y+r)} V{f(y+h-r)} '
            f'Q{f(x+w)},{f(y+h)} {f(x+w-r)},{f(y+h)} H{f(x+r)} Q{f(x)},{f(y+h)} {f(x)},{f(y+h-r)} '
            f'V{f(y+r)} Q{f(x)},{f(y)} {f(x+r)},{f(y)} Z')

def capsule(p1, p2, r1, r2):
    (x1, y1), (x2, y2) = p1, p2
    a = math.atan2(y2 - y1, x2 - x1)
    nx, ny = -math.sin(a), math.cos(a)
    A = (x1 + nx * r1, y1 + ny * r1); B = (x2 + nx * r2, y2 + ny * r2)
    C = (x2 - nx * r2, y2 - ny * r2); D = (x1 - nx * r1, y1 - ny * r1)
    return (f'M{f(A[0])},{f(A[1])} L{f(B[0])},{f(B[1])} A{f(r2)},{f(r2)} 0 0 0 {f(C[0])},{f(C[1])} '
            f'L{f(D[0])},{f(D[1])} A{f(r1)},{f(r1)} 0 0 0 {f(A[0])},{f(A[1])} Z')

def along(p, ang, L):
    """End of a limb of length L hanging from p, turned ang degrees clockwise from straight down."""
    a = math.radians(ang)
    return (p[0] - L * math.sin(a), p[1] + L * math.cos(a))

def angle_to(p, q):
    """Clockwise-from-down angle of the direction p -> q."""
    return math.degrees(math.atan2(-(q[0] - p[0]), q[1] - p[1]))

def ik(S, H, L1, L2, elbow_back=True):
    """Two-bone arm from shoulder S to hand H; returns (upper, fore) angles, elbow bending backwards."""
    dx, dy = H[0] - S[0], H[1] - S[1]
    d = min(math.hypot(dx, dy), L1 + L2 - 0.01)
    base = angle_to(S, H)
    c = (L1 * L1 + d * d - L2 * L2) / (2 * L1 * d)
    al = math.degrees(math.acos(max(-1, min(1, c))))
    cands = [base + al, base - al]
    # Pick the elbow that lies further back (smaller x).
    ups = sorted(cands, key=lambda u: along(S, u, L1)[0])
    u = ups[0] if elbow_back else ups[1]
    E = along(S, u, L1)
    return u, angle_to(E, H)
