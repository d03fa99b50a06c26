#!/usr/bin/env python3
"""Draw every picture of the updater wizard and of the launcher (PNGs).

All artwork is flat vector drawing done here with Pillow; nothing is loaded
from outside.  Shapes are drawn at a multiple of the final size and reduced
with an area filter, which gives clean anti-aliased edges.  Every picture is
then reduced to its own 256-colour palette without dithering.

The output is deterministic: running the script twice gives identical files.

Usage:  python3 tools/art/draw_art.py [updater-directory [launcher-directory]]
"""

import math
import os
import sys

try:
    from PIL import Image, ImageChops, ImageDraw, ImageFilter
except ImportError:  # pragma: no cover - fall back to the system interpreter
    SYSTEM_PY = "/usr/bin/python3"
    if os.path.exists(SYSTEM_PY) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PY):
        os.execv(SYSTEM_PY, [SYSTEM_PY] + sys.argv)
    sys.exit("draw_art.py needs Pillow (Debian package python3-pil)")


HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, "..", "..", "updater", "res", "pictures"))
LAUNCHER_OUT = os.path.normpath(os.path.join(HERE, "..", "..", "launcher", "res", "pictures"))

# --------------------------------------------------------------------------
# Colour scheme
# --------------------------------------------------------------------------

BAND_TOP = (26, 56, 118)        # deep blue band, top
BAND_BOTTOM = (9, 23, 60)       # deep blue band, bottom
BAND_LINE = (3, 5, 9)           # added to every 4th row: subtle pattern
MAIN_DARKEN = 0.80              # main picture fades to this at its right edge
GLOW = (70, 120, 200)           # soft light behind the player

BODY_TOP = (240, 243, 248)      # player body (silver-white)
BODY_BOTTOM = (196, 204, 218)
BODY_EDGE = (104, 118, 146)
BEZEL = (26, 32, 46)
SCREEN_TOP = (136, 204, 252)
SCREEN_BOTTOM = (56, 126, 214)
SCREEN_OFF_TOP = (58, 64, 78)
SCREEN_OFF_BOTTOM = (30, 34, 44)
WHEEL = (250, 251, 253)
WHEEL_EDGE = (168, 178, 198)
WHEEL_MARK = (128, 140, 164)
BUTTON_TOP = (226, 231, 239)
BUTTON_BOTTOM = (196, 204, 218)
PORT = (54, 62, 80)

CABLE = (218, 224, 234)
CABLE_EDGE = (96, 108, 134)
PLUG_TOP = (236, 239, 245)
PLUG_BOTTOM = (180, 188, 204)
METAL = (196, 202, 214)
METAL_DARK = (138, 146, 164)
ARROW = (255, 206, 64)

OK_GREEN = (40, 168, 84)
OK_GREEN_DARK = (26, 122, 58)
STOP_RED = (214, 46, 46)
WHITE = (255, 255, 255)

CHIP = (40, 76, 150)
CHIP_LIGHT = (92, 136, 210)
PIN = (150, 160, 180)

PALE_TOP = (250, 251, 254)      # light window backdrops
PALE_BOTTOM = (228, 235, 246)
PALE_EDGE = (184, 196, 218)

# --------------------------------------------------------------------------
# Small helpers
# --------------------------------------------------------------------------


def mix(a, b, t):
    """Linear blend of two RGB tuples, t in [0, 1]."""
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def vgradient(size, top, bottom, mode="RGB"):
    """An image of the given size filled with a vertical gradient."""
    w, h = size
    col = Image.new("RGB", (1, h))
    px = col.load()
    for y in range(h):
        px[0, y] = mix(top, bottom, y / max(1, h - 1))
    img = col.resize((w, h), Image.NEAREST)
    return img.convert(mode)


class Art:
    """A transparent drawing layer in supersampled coordinates.

    All public methods take coordinates in final-picture pixels (floats are
    fine); they are multiplied by the supersampling factor here.
    """

    def __init__(self, w, h, s):
        self.w, self.h, self.s = w, h, s
        self.img = Image.new("RGBA", (w * s, h * s), (0, 0, 0, 0))

    # coordinate conversion
    def p(self, v):
        return v * self.s

    def box(self, b):
        s = self.s
        return [b[0] * s, b[1] * s, b[2] * s - 1, b[3] * s - 1]

    def pts(self, points):
        s = self.s
        return [(x * s, y * s) for x, y in points]

    def new_mask(self):
        return Image.new("L", self.img.size, 0)

    def paint(self, mask, fill):
        """Paint a colour (tuple) or an RGB image through a mask."""
        if isinstance(fill, tuple):
            fill = Image.new("RGBA", self.img.size, fill + (255,))
        else:
            fill = fill.convert("RGBA")
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        layer.paste(fill, (0, 0), mask)
        self.img.alpha_composite(layer)

    def gradient_for(self, b, top, bottom):
        """A full-layer-sized image carrying a vertical gradient across box b."""
        W, H = self.img.size
        y0, y1 = int(b[1] * self.s), int(b[3] * self.s)
        full = Image.new("RGB", (W, H), top)
        if y1 <= y0:
            return full
        full.paste(vgradient((W, y1 - y0), top, bottom), (0, y0))
        if y1 < H:
            full.paste(Image.new("RGB", (W, H - y1), bottom), (0, y1))
        return full

    # shapes
    def rrect(self, b, r, fill, grad_to=None):
        m = self.new_mask()
        ImageDraw.Draw(m).rounded_rectangle(self.box(b), radius=r * self.s, fill=255)
        if grad_to is not None:
            fill = self.gradient_for(b, fill, grad_to)
        self.paint(m, fill)

    def rrect_outlined(self, b, r, edge, width, fill, grad_to=None):
        self.rrect(b, r, edge)
        inner = (b[0] + width, b[1] + width, b[2] - width, b[3] - width)
        self.rrect(inner, max(0.5, r - width), fill, grad_to)

    def ellipse(self, b, fill, grad_to=None):
        m = self.new_mask()
        ImageDraw.Draw(m).ellipse(self.box(b), fill=255)
        if grad_to is not None:
            fill = self.gradient_for(b, fill, grad_to)
        self.paint(m, fill)

    def circle(self, cx, cy, r, fill, grad_to=None):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), fill, grad_to)

    def polygon(self, points, fill):
        m = self.new_mask()
        ImageDraw.Draw(m).polygon(self.pts(points), fill=255)
        self.paint(m, fill)

    def stroke(self, points, width, fill, round_caps=True):
        m = self.new_mask()
        d = ImageDraw.Draw(m)
        d.line(self.pts(points), fill=255, width=max(1, int(round(width * self.s))), joint="curve")
        if round_caps:
            r = width * self.s / 2.0
            for x, y in (points[0], points[-1]):
                X, Y = x * self.s, y * self.s
                d.ellipse([X - r, Y - r, X + r, Y + r], fill=255)
        self.paint(m, fill)

    def arc(self, cx, cy, r, start, end, width, fill):
        """Arc along a circle; angles in degrees, clockwise from 3 o'clock."""
        n = max(8, int(abs(end - start) / 4))
        points = []
        for i in range(n + 1):
            a = math.radians(start + (end - start) * i / n)
            points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.stroke(points, width, fill)

    def soft_shadow(self, b, alpha, blur):
        m = self.new_mask()
        ImageDraw.Draw(m).ellipse(self.box(b), fill=alpha)
        m = m.filter(ImageFilter.GaussianBlur(blur * self.s))
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        layer.putalpha(m)
        self.img.alpha_composite(layer)

    def merge(self, other):
        self.img.alpha_composite(other.img)

    def reduced(self):
        """The layer at final size (area-averaged, premultiplied)."""
        small = self.img.convert("RGBa").resize((self.w, self.h), Image.BOX)
        return small.convert("RGBA")


def bezier(p0, p1, p2, p3, n=48):
    out = []
    for i in range(n + 1):
        t = i / n
        u = 1 - t
        x = u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0]
        y = u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]
        out.append((x, y))
    return out


def compose(backdrop, art):
    """Put an art layer over an RGB backdrop; returns RGB."""
    base = backdrop.convert("RGBA")
    layer = art.reduced()
    base.alpha_composite(layer)
    out = base.convert("RGB")
    out.info["art_mask"] = layer.getchannel("A")
    return out


def greyed(art, dim=0.62, lift=30):
    """A copy of an art layer turned grey and dimmed (keeps alpha)."""
    out = Art(art.w, art.h, art.s)
    r, g, b, a = art.img.split()
    grey = Image.merge("RGB", (r, g, b)).convert("L")
    grey = grey.point(lambda v: int(v * dim + lift))
    tinted = Image.merge("RGB", (grey.point(lambda v: max(0, v - 6)),
                                 grey.point(lambda v: max(0, v - 3)),
                                 grey))
    out.img = Image.merge("RGBA", tinted.split() + (a,))
    return out


def faded(art, amount):
    """A copy of an art layer with its opacity scaled by amount."""
    out = Art(art.w, art.h, art.s)
    r, g, b, a = art.img.split()
    a = a.point(lambda v: int(v * amount + 0.5))
    out.img = Image.merge("RGBA", (r, g, b, a))
    return out


def _quantise_pixels(pixels, colours):
    """Median-cut a list of RGB pixels: returns (palette, index per pixel)."""
    if not pixels:
        return [], []
    uniq = sorted(set(pixels))
    if len(uniq) <= colours:
        where = {c: i for i, c in enumerate(uniq)}
        return uniq, [where[c] for c in pixels]
    strip = Image.new("RGB", (len(pixels), 1))
    strip.putdata(pixels)
    q = strip.quantize(colors=colours, method=Image.Quantize.MEDIANCUT, kmeans=2,
                       dither=Image.Dither.NONE)
    pal = q.getpalette()[:3 * colours]
    return [tuple(pal[i:i + 3]) for i in range(0, len(pal), 3)], list(q.getdata())


def save_indexed(img, path, backdrop_share=0.5):
    """Adaptive 256-colour palette, no dithering, no transparency.

    When the picture carries the mask of its artwork (see compose), the
    palette is split between the smooth backdrop and the artwork so that
    neither starves the other; otherwise one palette serves the whole picture.
    """
    mask = img.info.get("art_mask")
    img = img.convert("RGB")
    data = list(img.getdata())
    alpha = list(mask.getdata()) if mask is not None else [0] * len(data)
    art_at = [i for i, a in enumerate(alpha) if a > 8]
    back_at = [i for i, a in enumerate(alpha) if a <= 8]
    n_back = int(256 * backdrop_share) if art_at else 256
    pal_back, idx_back = _quantise_pixels([data[i] for i in back_at], n_back)
    pal_art, idx_art = _quantise_pixels([data[i] for i in art_at], 256 - len(pal_back))
    index = [0] * len(data)
    for i, k in zip(back_at, idx_back):
        index[i] = k
    for i, k in zip(art_at, idx_art):
        index[i] = k + len(pal_back)
    colours = pal_back + pal_art
    flat = [v for c in colours for v in c]
    flat += flat[:3] * (256 - len(colours))          # pad with a used colour
    q = Image.new("P", img.size)
    q.putpalette(flat)
    q.putdata(index)
    q.info = {}
    # The server's player pictures are GIFs; the wizard's own are PNGs, which
    # Qt reads without loading an image plugin at start.
    if path.endswith(".gif"):
        q.save(path, format="GIF", optimize=False)
    else:
        q.save(path, format="PNG", optimize=False, compress_level=9)


def save_png(img, path):
    """Plain PNG: no metadata, fixed compression, so the bytes never change."""
    clean = Image.frombytes(img.mode, img.size, img.tobytes())
    clean.save(path, format="PNG", optimize=False, compress_level=9)


# --------------------------------------------------------------------------
# Backdrops
# --------------------------------------------------------------------------


def band_backdrop(w, h, pattern=True, pattern_fade_from=None, glow=None):
    """The deep blue band: vertical gradient, optional line pattern and glow."""
    img = vgradient((w, h), BAND_TOP, BAND_BOTTOM)
    if pattern:
        px = img.load()
        for y in range(1, h, 4):
            for x in range(w):
                k = 1.0
                if pattern_fade_from is not None and x >= pattern_fade_from:
                    k = max(0.0, 1.0 - (x - pattern_fade_from) / float(w - pattern_fade_from))
                r, g, b = px[x, y]
                px[x, y] = (int(round(r + BAND_LINE[0] * k)),
                            int(round(g + BAND_LINE[1] * k)),
                            int(round(b + BAND_LINE[2] * k)))
    if glow is not None:
        cx, cy, rx, ry, strength = glow
        m = Image.new("L", (w, h), 0)
        ImageDraw.Draw(m).ellipse([cx - rx, cy - ry, cx + rx, cy + ry], fill=strength)
        m = m.filter(ImageFilter.GaussianBlur(min(rx, ry) * 0.6))
        if pattern_fade_from is not None:
            # no glow at the right edge, so the picture meets the plain band
            ramp = Image.new("L", (w, 1), 255)
            rp = ramp.load()
            for x in range(pattern_fade_from, w):
                rp[x, 0] = int(round(255 * max(0.0, 1.0 - (x - pattern_fade_from) / float(w - 1 - pattern_fade_from))))
            m = ImageChops.multiply(m, ramp.resize((w, h), Image.NEAREST))
        img = Image.composite(Image.new("RGB", (w, h), GLOW), img, m)
    return img


def main_backdrop(w, h):
    """Plain band colour, slowly getting darker to the right."""
    img = vgradient((w, h), BAND_TOP, BAND_BOTTOM)
    px = img.load()
    for x in range(w):
        k = 1.0 - (1.0 - MAIN_DARKEN) * (x / float(w - 1))
        for y in range(h):
            r, g, b = px[x, y]
            px[x, y] = (int(r * k), int(g * k), int(b * k))
    return img


def pale_backdrop(w, h, border=True):
    img = vgradient((w, h), PALE_TOP, PALE_BOTTOM)
    if border:
        pale_border(img)
    return img


def pale_border(img):
    w, h = img.size
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, w - 1, h - 1], outline=PALE_EDGE)
    d.rectangle([1, 1, w - 2, h - 2], outline=WHITE)
    return img


# --------------------------------------------------------------------------
# Figures
# --------------------------------------------------------------------------


def draw_player(a, x0, y0, w, screen="note", detail=True, body=(BODY_TOP, BODY_BOTTOM)):
    """The stylised player: body, screen and click wheel.

    (x0, y0) is the top-left corner of the body and w its width; the body is
    1.7 times as tall as wide.
    """
    u = w / 80.0

    def X(v):
        return x0 + v * u

    def Y(v):
        return y0 + v * u

    edge = max(1.0, 1.2 * u)
    # body
    a.rrect_outlined((X(0), Y(0), X(80), Y(136)), 14 * u, BODY_EDGE, edge, *body)
    # screen with its bezel
    a.rrect((X(8), Y(10), X(72), Y(66)), 6 * u, BEZEL)
    sb = (X(11), Y(13), X(69), Y(63))
    if screen == "off":
        a.rrect(sb, 3 * u, SCREEN_OFF_TOP, SCREEN_OFF_BOTTOM)
    else:
        a.rrect(sb, 3 * u, SCREEN_TOP, SCREEN_BOTTOM)
    if detail:
        if screen == "note":
            # two joined quavers and a progress bar
            a.ellipse((X(26.5), Y(42), X(35.5), Y(49)), WHITE)
            a.ellipse((X(43.5), Y(39), X(52.5), Y(46)), WHITE)
            a.rrect((X(33.3), Y(25), X(35.5), Y(46)), 0.6 * u, WHITE)
            a.rrect((X(50.3), Y(22), X(52.5), Y(43)), 0.6 * u, WHITE)
            a.polygon([(X(33.3), Y(25)), (X(52.5), Y(22)), (X(52.5), Y(26.5)), (X(33.3), Y(29.5))], WHITE)
            a.rrect((X(18), Y(55.5), X(62), Y(58)), 1.2 * u, (36, 92, 176))
            a.rrect((X(18), Y(55.5), X(40), Y(58)), 1.2 * u, WHITE)
        elif screen == "sync":
            draw_sync(a, X(40), Y(38), 12.5 * u, 3.6 * u, WHITE)
        elif screen == "off":
            a.polygon([(X(40), Y(13)), (X(56), Y(13)), (X(30), Y(63)), (X(14), Y(63))], (68, 74, 88))
    # click wheel
    cx, cy, r = X(40), Y(101), 26 * u
    a.circle(cx, cy, r, WHEEL_EDGE)
    a.circle(cx, cy, r - edge, WHEEL)
    if detail:
        m = WHEEL_MARK
        a.rrect((cx - 4 * u, cy - 20 * u, cx + 4 * u, cy - 18 * u), 1 * u, m)           # menu
        for d in (-1, 1):                                                                  # skip
            bx = cx + d * 19 * u
            for k in (0, 1):
                tx = bx + d * (k * 3.2 - 1.6) * u
                a.polygon([(tx + d * 3.2 * u, cy), (tx, cy - 2.6 * u), (tx, cy + 2.6 * u)], m)
        a.polygon([(cx - 4.2 * u, cy + 16.4 * u), (cx - 4.2 * u, cy + 21.6 * u), (cx - 0.6 * u, cy + 19 * u)], m)
        a.rrect((cx + 1 * u, cy + 16.4 * u, cx + 2.4 * u, cy + 21.6 * u), 0.3 * u, m)  # pause
        a.rrect((cx + 3.4 * u, cy + 16.4 * u, cx + 4.8 * u, cy + 21.6 * u), 0.3 * u, m)
    a.circle(cx, cy, 9.5 * u, WHEEL_EDGE)
    a.circle(cx, cy, 9.5 * u - edge, BUTTON_TOP, BUTTON_BOTTOM)
    # connector slot at the bottom edge
    if detail:
        a.rrect((X(31), Y(132.6), X(49), Y(136)), 0.8 * u, PORT)


def draw_sync(a, cx, cy, r, width, colour):
    """Two arcs chasing each other: 'transferring'."""
    for start in (200, 20):
        a.arc(cx, cy, r, start, start + 125, width, colour)
        end = math.radians(start + 125)
        # arrowhead at the end of the arc, pointing along the circle (clockwise)
        ex, ey = cx + r * math.cos(end), cy + r * math.sin(end)
        tx, ty = -math.sin(end), math.cos(end)       # tangent (clockwise)
        nx, ny = math.cos(end), math.sin(end)        # outward normal
        hl, hw = width * 1.9, width * 1.5
        a.polygon([(ex + tx * hl, ey + ty * hl),
                   (ex + nx * hw - tx * 0.2 * width, ey + ny * hw - ty * 0.2 * width),
                   (ex - nx * hw - tx * 0.2 * width, ey - ny * hw - ty * 0.2 * width)], colour)


def draw_badge(a, cx, cy, r, kind):
    """A round badge with a white ring: 'ok' (green tick) or 'stop' (red cross)."""
    a.soft_shadow((cx - r - 1, cy - r + 2, cx + r + 3, cy + r + 6), 110, 2.5)
    a.circle(cx, cy, r + max(1.0, r * 0.13), WHITE)
    if kind == "ok":
        a.circle(cx, cy, r, OK_GREEN, OK_GREEN_DARK)
        draw_tick(a, cx, cy, r, WHITE, r * 0.24)
    else:
        a.circle(cx, cy, r, STOP_RED, (170, 28, 28))
        k = r * 0.38
        w = r * 0.24
        a.stroke([(cx - k, cy - k), (cx + k, cy + k)], w, WHITE)
        a.stroke([(cx - k, cy + k), (cx + k, cy - k)], w, WHITE)


def draw_tick(a, cx, cy, r, colour, width):
    a.stroke([(cx - 0.46 * r, cy + 0.02 * r), (cx - 0.13 * r, cy + 0.36 * r), (cx + 0.47 * r, cy - 0.32 * r)],
             width, colour)


def draw_plug(a, cx, top, u=1.0):
    """The small end of a USB cable, seen from the front, pointing up."""
    a.rrect((cx - 9 * u, top, cx + 9 * u, top + 10 * u), 1 * u, METAL_DARK)
    a.rrect((cx - 8 * u, top + 1 * u, cx + 8 * u, top + 10 * u), 0.8 * u, METAL)
    a.rrect((cx - 5 * u, top + 3.5 * u, cx - 2 * u, top + 5.5 * u), 0.3 * u, METAL_DARK)
    a.rrect((cx + 2 * u, top + 3.5 * u, cx + 5 * u, top + 5.5 * u), 0.3 * u, METAL_DARK)
    a.rrect_outlined((cx - 13 * u, top + 9 * u, cx + 13 * u, top + 38 * u), 4 * u, CABLE_EDGE, 1.2 * u,
                     PLUG_TOP, PLUG_BOTTOM)
    for k in range(3):                     # grip ribs
        y = top + (24 + 4 * k) * u
        a.rrect((cx - 7 * u, y, cx + 7 * u, y + 1.4 * u), 0.6 * u, (166, 176, 194))
    a.rrect_outlined((cx - 6 * u, top + 37 * u, cx + 6 * u, top + 47 * u), 2 * u, CABLE_EDGE, 1.2 * u,
                     (200, 207, 220), (170, 178, 196))
    return top + 46 * u


def draw_cable(a, points, u=1.0):
    a.stroke(points, 9 * u, CABLE_EDGE)
    a.stroke(points, 6.6 * u, CABLE)


def draw_up_arrow(a, cx, y_tail, y_tip, width, colour):
    head = width * 2.4
    a.stroke([(cx, y_tail), (cx, y_tip + head * 0.8)], width, colour)
    a.polygon([(cx, y_tip), (cx - head * 0.9, y_tip + head), (cx + head * 0.9, y_tip + head)], colour)


def draw_down_arrow(a, cx, y_tail, y_tip, width, colour):
    head = width * 2.2
    a.stroke([(cx, y_tail), (cx, y_tip - head * 0.8)], width, colour, round_caps=False)
    a.polygon([(cx, y_tip), (cx - head, y_tip - head), (cx + head, y_tip - head)], colour)


def draw_chip(a, x, y, size):
    """A firmware chip: square package with pins on four sides."""
    n = 4
    pin_len = size * 0.16
    pin_w = size * 0.09
    for i in range(n):
        t = x + size * (0.2 + 0.6 * i / (n - 1)) - pin_w / 2
        a.rrect((t, y - pin_len, t + pin_w, y + 1), pin_w * 0.3, PIN)
        a.rrect((t, y + size - 1, t + pin_w, y + size + pin_len), pin_w * 0.3, PIN)
        s = y + size * (0.2 + 0.6 * i / (n - 1)) - pin_w / 2
        a.rrect((x - pin_len, s, x + 1, s + pin_w), pin_w * 0.3, PIN)
        a.rrect((x + size - 1, s, x + size + pin_len, s + pin_w), pin_w * 0.3, PIN)
    a.rrect((x, y, x + size, y + size), size * 0.12, CHIP, (26, 52, 112))
    a.rrect((x + size * 0.24, y + size * 0.24, x + size * 0.76, y + size * 0.76), size * 0.06, CHIP_LIGHT)
    a.circle(x + size * 0.14, y + size * 0.14, size * 0.045, CHIP_LIGHT)


# --------------------------------------------------------------------------
# Pictures
# --------------------------------------------------------------------------

SS = 4                     # supersampling for the large pictures
BAND_W, BAND_H = 180, 300
PLAYER_W = 80
PLAYER_X = (BAND_W - PLAYER_W) / 2.0
PLAYER_Y = 70
PLAYER_H = PLAYER_W * 136 / 80.0


def band_picture_backdrop():
    return band_backdrop(BAND_W, BAND_H, pattern=True, pattern_fade_from=120,
                         glow=(BAND_W / 2, PLAYER_Y + PLAYER_H / 2, 58, 92, 70))


def player_layer(screen="note", shadow=True, body=(BODY_TOP, BODY_BOTTOM)):
    a = Art(BAND_W, BAND_H, SS)
    if shadow:
        a.soft_shadow((PLAYER_X + 4, PLAYER_Y + PLAYER_H - 6, PLAYER_X + PLAYER_W - 4, PLAYER_Y + PLAYER_H + 10),
                      150, 4)
    draw_player(a, PLAYER_X, PLAYER_Y, PLAYER_W, screen, body=body)
    return a


def pic_background():
    return band_backdrop(BAND_W, BAND_H, pattern=True)


def pic_main():
    return main_backdrop(BAND_W, BAND_H)


def pic_default():
    return compose(band_picture_backdrop(), player_layer("note"))


def pic_demo_a20():
    """The demo server's picture of its player: a red A20, unlike any picture of the updater."""
    return compose(band_picture_backdrop(), player_layer("note", body=((214, 58, 52), (150, 28, 30))))


def pic_connecting():
    a = Art(BAND_W, BAND_H, SS)
    cx = BAND_W / 2.0
    bottom = PLAYER_Y + PLAYER_H
    # cable first, so the plug sits on top of it
    plug_top = bottom + 7
    tail = plug_top + 46
    draw_cable(a, bezier((cx, tail - 2), (cx, tail + 22), (cx + 46, BAND_H - 30), (cx + 52, BAND_H + 8)))
    a.merge(player_layer("sync"))
    draw_plug(a, cx, plug_top)
    draw_up_arrow(a, cx - 34, bottom + 44, bottom + 8, 5, ARROW)
    return compose(band_picture_backdrop(), a)


def pic_cancel():
    a = greyed(player_layer("off", shadow=False))
    b = Art(BAND_W, BAND_H, SS)
    b.soft_shadow((PLAYER_X + 4, PLAYER_Y + PLAYER_H - 6, PLAYER_X + PLAYER_W - 4, PLAYER_Y + PLAYER_H + 10), 150, 4)
    b.merge(a)
    draw_badge(b, PLAYER_X + PLAYER_W - 2, PLAYER_Y + PLAYER_H - 4, 21, "stop")
    return compose(band_picture_backdrop(), b)


def pic_end():
    a = player_layer("note")
    draw_badge(a, PLAYER_X + PLAYER_W - 2, PLAYER_Y + PLAYER_H - 4, 21, "ok")
    return compose(band_picture_backdrop(), a)


def pic_whatfirmware():
    w, h = 394, 185
    bg = vgradient((w, h), (232, 240, 252), PALE_TOP)
    # a pale blue wash in the top-left corner that fades into white
    m = Image.new("L", (w, h), 0)
    ImageDraw.Draw(m).ellipse([w - 110, -90, w + 90, 150], fill=150)
    m = m.filter(ImageFilter.GaussianBlur(40))
    bg = Image.composite(Image.new("RGB", (w, h), (214, 228, 250)), bg, m)
    # the art keeps to the right-hand column that the window's text leaves free
    a = Art(w, h, SS)
    draw_player(a, w - 47, 8, 30, "note", detail=True)
    a.stroke([(w - 32, 66), (w - 32, 76)], 2.6, (80, 120, 190))
    a.polygon([(w - 32, 60), (w - 37, 68), (w - 27, 68)], (80, 120, 190))
    draw_chip(a, w - 47, 82, 30)
    return compose(bg, a)


def pic_k50notice():
    w, h = 494, 318
    bg = pale_backdrop(w, h)
    a = Art(w, h, SS)
    px, py, pw = 404, 146, 60
    ph = pw * 136 / 80.0
    cx = px + pw / 2.0
    u = pw / 80.0
    plug_top = py + ph + 6 * u
    tail = plug_top + 46 * u
    draw_cable(a, bezier((cx, tail - 2), (cx, tail + 18), (cx - 30, h - 6), (cx - 120, h + 14)), u)
    draw_player(a, px, py, pw, "sync")
    draw_plug(a, cx, plug_top, u)
    draw_up_arrow(a, cx - 30 * u, py + ph + 40 * u, py + ph + 8 * u, 4 * u, (230, 170, 40))
    return pale_border(compose(bg, faded(a, 0.30)))


def pic_dlgback():
    w, h = 558, 338
    return pale_backdrop(w, h)


def checkbox(checked):
    n, s = 13, 8
    a = Art(n, n, s)
    a.rrect((0, 0, n, n), 0, (34, 44, 72))                       # dark frame
    a.rrect((1, 1, n - 1, n - 1), 0, WHITE, (222, 228, 238))     # white box
    if checked:
        draw_tick(a, 6.6, 6.6, 6.4, OK_GREEN_DARK, 2.2)
    return compose(Image.new("RGB", (n, n), BAND_TOP), a)


def pic_icon(n):
    s = 16
    bg = vgradient((n, n), (36, 76, 156), (12, 30, 78))
    k = n / 32.0
    a = Art(n, n, s)
    pw = 16.5 * k
    draw_player(a, 4 * k, 1.6 * k, pw, "note", detail=(n >= 48))
    # update badge: green circle with a white down arrow
    bx, by, br = 24.6 * k, 24.6 * k, 6.2 * k
    a.circle(bx, by, br + 1.1 * k, WHITE)
    a.circle(bx, by, br, OK_GREEN, OK_GREEN_DARK)
    draw_down_arrow(a, bx, by - 3.9 * k, by + 4.0 * k, 2.0 * k, WHITE)
    return compose(bg, a)


# --------------------------------------------------------------------------
# Launcher pictures
# --------------------------------------------------------------------------

BANNER_W, BANNER_H = 592, 170
BANNER_ART_W = 200          # the patterned, lit part; the launcher's text starts at x 180
BANNER_DARKEN = 0.78        # the band fades to this at the right edge
BANNER_EDGE = (64, 100, 168)
BANNER_PLAYER_W = 68
BANNER_PLAYER_X = 88
BANNER_PLAYER_Y = 21


def banner_backdrop():
    w, h = BANNER_W, BANNER_H
    ph = BANNER_PLAYER_W * 136 / 80.0
    img = band_backdrop(w, h, pattern=False)
    # the pattern and glow fade out to nothing at BANNER_ART_W, so the
    # patterned strip joins the plain band without a seam
    left = band_backdrop(BANNER_ART_W, h, pattern=True, pattern_fade_from=120,
                         glow=(BANNER_PLAYER_X + BANNER_PLAYER_W / 2.0 - 8, BANNER_PLAYER_Y + ph / 2, 62, 70, 64))
    img.paste(left, (0, 0))
    # a little darker to the right: calm ground for the launcher's white text
    ramp = Image.new("L", (w, 1))
    ramp.putdata([int(round(255 * (1.0 - (1.0 - BANNER_DARKEN) * x / float(w - 1)))) for x in range(w)])
    img = ImageChops.multiply(img, Image.merge("RGB", [ramp.resize((w, h), Image.NEAREST)] * 3))
    # a thin light edge ends the picture cleanly above the window's grey
    ImageDraw.Draw(img).line([(0, h - 1), (w - 1, h - 1)], fill=BANNER_EDGE)
    return img


def pic_banner():
    a = Art(BANNER_W, BANNER_H, SS)
    px, py, pw = BANNER_PLAYER_X, BANNER_PLAYER_Y, BANNER_PLAYER_W
    ph = pw * 136 / 80.0
    a.soft_shadow((px + 4, py + ph - 5, px + pw - 4, py + ph + 8), 150, 3.5)
    draw_player(a, px, py, pw, "sync")
    # download sign: the new firmware coming down into a tray
    cx, top = px - 38, py + 27
    draw_down_arrow(a, cx, top, top + 46, 5.5, ARROW)
    a.stroke([(cx - 17, top + 38), (cx - 17, top + 55), (cx + 17, top + 55), (cx + 17, top + 38)], 5, ARROW)
    return compose(banner_backdrop(), a)


def pic_launcher_icon(n=48):
    s = 16
    k = n / 48.0
    a = Art(n, n, s)
    pw = 25 * k
    draw_player(a, 8 * k, 1.5 * k, pw, "note")
    # update badge: round amber badge with white chasing arrows
    bx, by, br = 36.0 * k, 36.0 * k, 9.4 * k
    a.soft_shadow((bx - br, by - br + 1.5 * k, bx + br + 1.5 * k, by + br + 3 * k), 90, 1.2 * k)
    a.circle(bx, by, br + 1.5 * k, WHITE)
    a.circle(bx, by, br, (252, 168, 40), (222, 112, 16))
    draw_sync(a, bx, by, 5.0 * k, 1.9 * k, WHITE)
    return a.reduced()


LAUNCHER_PICTURES = [
    ("banner.png", pic_banner),
    ("icon.png", pic_launcher_icon),
]


PICTURES = [
    ("background.png", pic_background),
    ("main.png", pic_main),
    ("default.png", pic_default),
    ("connecting.png", pic_connecting),
    ("cancel.png", pic_cancel),
    ("end.png", pic_end),
    ("whatfirmware.png", pic_whatfirmware),
    ("k50notice.png", pic_k50notice),
    ("dlgback.png", pic_dlgback),
    ("check_on.png", lambda: checkbox(True)),
    ("check_off.png", lambda: checkbox(False)),
    ("icon.png", lambda: pic_icon(32)),
    ("icon48.png", lambda: pic_icon(48)),
]


def main(argv):
    if len(argv) == 3 and argv[1] == "--demo-player":
        save_indexed(pic_demo_a20(), argv[2])
        return 0
    out = argv[1] if len(argv) > 1 else DEFAULT_OUT
    os.makedirs(out, exist_ok=True)
    for name, fn in PICTURES:
        img = fn()
        path = os.path.join(out, name)
        save_indexed(img, path)
        print("%-18s %dx%d" % (name, img.size[0], img.size[1]))
    # an updater folder given alone means: only the updater's pictures
    if len(argv) == 2:
        return 0
    out = argv[2] if len(argv) > 2 else LAUNCHER_OUT
    os.makedirs(out, exist_ok=True)
    for name, fn in LAUNCHER_PICTURES:
        img = fn()
        save_png(img, os.path.join(out, name))
        print("%-18s %dx%d" % (name, img.size[0], img.size[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
