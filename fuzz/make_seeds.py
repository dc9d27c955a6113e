#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/ from our own small inputs.

Usage: fuzz/make_seeds.py CARTRIDGE_DIR   (the build's assembled cartridges)

Each seed starts with the control bytes its harness reads first; the
layouts are described at the top of fuzz/fuzz_TARGET.cpp.
"""
import os
import struct
import sys

ROOT = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    d = os.path.join(ROOT, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# cpu: control, port fill, registers IP AX CX DX BX SP BP SI DI FLAGS ES CS
# SS DS, four (budget, vector) slices, code.
def cpu_seed(code, control=0, ip=0, cs=0xF000, flags=0x0200, budget=0x200, vectors=(8, 9, 10, 11)):
    regs = [ip, 0x1234, 5, 0x20, 0x100, 0x2000, 0x1F00, 0x10, 0x200, flags, 0x0000, cs, 0x0000, 0x0000]
    head = bytes([control, 0x5A]) + struct.pack("<14H", *regs)
    for v in vectors:
        head += struct.pack("<HB", budget, v)
    return head + bytes(code)


CPU = {
    "loop": [0xB9, 0x0A, 0x00, 0x01, 0xC8, 0xE2, 0xFC, 0xF4],
    "strings": [0xFC, 0xBE, 0, 0, 0xBF, 0, 1, 0xB9, 0x14, 0, 0xF3, 0xA4, 0xF3, 0xAB, 0xF2, 0xAE,
                0xF3, 0xA6, 0xAC, 0xAD, 0xFD, 0xF3, 0xAA],
    "arith": [0xB8, 0xD2, 0x04, 0xBB, 0, 0, 0xF7, 0xF3, 0xF7, 0xE3, 0xF7, 0xEB, 0xD4, 0x0A, 0xD5, 0x0A,
              0x27, 0x2F, 0x37, 0x3F, 0x98, 0x99, 0xF6, 0xF1, 0x69, 0xC0, 0x34, 0x12],
    "stack": [0x50, 0x5B, 0xE8, 0, 0, 0xC3, 0xCC, 0xCF, 0x9C, 0x9D, 0xC8, 4, 0, 1, 0xC9, 0x60, 0x61,
              0x68, 0x34, 0x12, 0x6A, 0xFF, 0x1F, 0xCA, 2, 0, 0xCD, 0x21, 0xCE],
    "io": [0xE4, 0x20, 0xE6, 0x21, 0xED, 0xEF, 0x6C, 0x6F, 0xEC, 0xEE, 0xE5, 0xB5, 0xE7, 0xC0],
    "prefixes": [0x2E, 0x26, 0x36, 0x3E, 0x8B, 0x07, 0xF3, 0x2E, 0xA4, 0xF0, 0x90, 0x26, 0xF2, 0xA6,
                 0x0F, 0x10, 0xC0, 0x0F, 0xFF],
    "shifts": [0xD1, 0xE0, 0xD3, 0xE8, 0xC0, 0xC0, 0x05, 0xD0, 0xD8, 0xD3, 0xF8, 0xC1, 0xEB, 0x21,
               0xD2, 0xC4, 0xD1, 0xD1],
    "far": [0xEA, 0x10, 0x00, 0x00, 0xF0, 0xFF, 0x26, 0x00, 0x01, 0x9A, 0, 0, 0, 0xF0, 0xFF, 0x1E,
            0x00, 0x02, 0x62, 0x06, 0x00, 0x03, 0xC4, 0x1E, 0x00, 0x04, 0xC5, 0x36, 0x00, 0x05],
    "modrm": [0x8B, 0x40, 0x7F, 0x89, 0x81, 0x00, 0x80, 0x8D, 0x42, 0x10, 0x86, 0xD8, 0x87, 0x0E,
              0x34, 0x12, 0x88, 0x26, 0xFF, 0xFF, 0x8E, 0xD8, 0x8C, 0xC8, 0xD7, 0x9E, 0x9F],
    "halt": [0xF4],
}


def cpu_seeds():
    for i, (name, code) in enumerate(sorted(CPU.items())):
        write("cpu", name, cpu_seed(code, control=(i * 5) & 0x1F))
    write("cpu", "empty", cpu_seed([], budget=0x0010))
    write("cpu", "nobudget", cpu_seed(CPU["loop"], budget=0x0005))
    write("cpu", "wrap", cpu_seed([0x90, 0xEB, 0xFE], ip=0xFFFF, cs=0xFFFF, control=0x1E))


# image: control, x, y, source rectangle, destination rectangle, key word,
# origin, then the file.
def image_seed(file, control=0x1F, x=4, y=4, src=(0, 0, 3, 2), dst=(2, 2, 40, 30), key=0, origin=(0, 0)):
    head = bytes([control, x & 0xFF, y & 0xFF]) + bytes(src) + bytes(d & 0xFF for d in dst)
    head += struct.pack("<H", key) + bytes(o & 0xFF for o in origin)
    return head + file


def tex(bpp, count, attr, w, h, key, palette=b"", pixels=b""):
    body = struct.pack("<BBHIIi", bpp, count, attr, w, h, key) + palette
    body += b"\0" * (-len(body) % 4)
    return body + pixels


def image_seeds():
    rgb = struct.pack("<12H", *range(0, 0x6000, 0x800))
    write("image", "rgb565", image_seed(tex(2, 0, 0x4000, 4, 3, -1, pixels=rgb)))
    write("image", "rgb565-key", image_seed(tex(2, 0, 0x4000, 4, 3, 0x0800, pixels=rgb), control=0x05, x=-6))
    pal1 = struct.pack("<3H", 0xF800, 0x07E0, 0x001F)
    write("image", "palette-short", image_seed(tex(1, 3, 1, 4, 4, 1, pal1, bytes([0, 1, 2, 200] * 4)), control=0x03))
    pal256 = struct.pack("<256H", *range(256))
    write("image", "palette-full", image_seed(tex(1, 0, 2, 8, 2, -1, pal256, bytes(range(16))), control=0x06))
    write("image", "palette-kind4", image_seed(tex(1, 3, 4, 2, 2, -1, bytes(range(9)), bytes([0, 1, 2, 3]))))
    write("image", "palette-kind0", image_seed(tex(1, 0, 0, 4, 1, -1, bytes(range(256)), bytes([0, 9, 255, 7]))))
    write("image", "palette-kind7", image_seed(tex(1, 1, 7, 1, 1, -1, b"\0", b"\0")))
    write("image", "raw", image_seed(tex(1, 0, 0x8000, 8, 8, -1, pixels=bytes(64))))
    write("image", "wide-pixels", image_seed(tex(4, 0, 0x4000, 2, 2, -1, pixels=bytes(range(16)))))
    write("image", "truncated", image_seed(tex(2, 0, 0x4000, 100, 100, -1, pixels=rgb)))
    write("image", "header-only", image_seed(tex(2, 0, 0x4000, 0, 0, -1)))


# text: family byte, then the family's input (fuzz/fuzz_text.cpp).
def args8(kinds):
    out = b""
    for kind, value in kinds:
        out += struct.pack("<BI", kind, value & 0xFFFFFFFF)
    return out


def text_seeds():
    args = args8([(0, 42), (1, 2), (0, -1), (2, 3), (0, 0x141), (1, 5), (3, 7), (0, -7)])
    formats = [b"%d %i %u %x %X %o %s %S %c", b"100%%", b"%ld", b"%5d|%2d|%.2x|%#x|%+d|%-5s|%5i|%#o",
               b"%999999d%.300s%S", b"%", b"%0.", b"%#X%+i%.0s"]
    for i, f in enumerate(formats):
        write("text", "format8-%d" % i, bytes([0]) + args + bytes([8]) + f)
        write("text", "format16-%d" % i, bytes([1]) + args + bytes([8]) + f.decode("latin-1").encode("utf-16-le"))
        values = struct.pack("<12i", 42, 1, -5, 2, 7, 3, 0x7FFFFFFF, 4, -2147483648, 0x41, 5, 1)
        write("text", "va8-%d" % i, bytes([2]) + values + f)
        write("text", "va16-%d" % i, bytes([3]) + values + f.decode("latin-1").encode("utf-16-le"))
    kinds = bytes([0, 3, 1, 5, 2, 4, 6, 7, 8])
    scans = [(b"12,ab", b"%d,%s"), (b"-7", b"%d"), (b"1F;", b"%x"), (b"abc def", b"%c%3c%s %s"),
             (b"0777 ff", b"%o %x%%"), (b"x" * 100, b"%s%70c"), (b"1 2 3", b"%ld %hd %Lu %q")]
    for i, (t, f) in enumerate(scans):
        write("text", "scan8-%d" % i, bytes([4]) + kinds + t + b"\0" + f)
        wide = t.decode("latin-1").encode("utf-16-le") + b"\0\0" + f.decode("latin-1").encode("utf-16-le")
        write("text", "scan16-%d" % i, bytes([5]) + kinds + wide)
        write("text", "fscan8-%d" % i, bytes([6]) + kinds + t + b"\0" + f)
        write("text", "fscan16-%d" % i, bytes([7]) + kinds + wide)
    numbers = [(16, b"   -0x1A"), (0, b"   -0x1A"), (10, b"2147483648"), (10, b"-2147483649"),
               (16, b"100000000"), (37, b"5"), (10, b"\t5"), (0, b"1.5e+2"), (0, b"2.5f"), (0, b".5"),
               (0, b"1.5e2"), (8, b"0777"), (36, b"zz"), (1, b"1")]
    for i, (base, t) in enumerate(numbers):
        write("text", "number8-%d" % i, bytes([8, base]) + t)
        write("text", "number16-%d" % i, bytes([9, base]) + t.decode("latin-1").encode("utf-16-le"))
    for i, (v, b) in enumerate([(0, 8), (0xFFFFFFFF, 14), (0x80000000, 0), (12345, 34)]):
        write("text", "roundtrip-%d" % i, bytes([10]) + struct.pack("<I", v) + bytes([b]))
    paths = [(0, b".\\GAME\\WSC\\0171.ws"), (0, b"\\x"), (0, b"noslash"), (1, b"found.txt"), (1, b"."),
             (2, b"rb"), (2, b"w+"), (2, b"ax"), (3, "r+".encode("utf-16-le"))]
    for i, (which, t) in enumerate(paths):
        write("text", "path-%d" % i, bytes([11, which]) + t)
    for i, t in enumerate([b"hello", b"abcABC\xE9\xFF", b"aaa"]):
        write("text", "strings-%d" % i, bytes([12, 3]) + t)
    keys = b""
    for vk, action in [(37, 0), (37, 0), (37, 0), (37, 3), (37, 2), (37, 3), (105, 0), (0xFFFFFFFF, 4), (13, 5),
                       (48, 1), (81, 2), (16, 6)]:
        keys += struct.pack("<IB", vk, action)
    write("text", "keys-0", bytes([13]) + keys)
    for i, words in enumerate([[b"--headless", b"--frames", b"10", b"--input", b"10:tap:RETURN,20:close", b"c.ws"],
                               [b"--frames=-1", b"--input=0:move:5:6 1:press:7:8 2:release:9:9 3:down:F12"],
                               [b"--help", b"--trace", b"--screenshot", b"", b"a", b"b"],
                               [b"--input", b"4294967295:tap:NUMPAD9 1:up:254 2:down:0"],
                               [b"--keys", b"RIGHT@10-40,0@50", b"--fps", b"240", b"--scale=8", b"x.wsc"],
                               [b"--keys=ESCAPE@0-9223372036854775807", b"--benchmark", b"1", b"--version"],
                               [b"--rotate", b"270", b"--fullscreen", b"--no-pause-on-focus-loss",
                                b"--input", b"0:pad:3:add 1:pad:3:down:dpleft 2:pad:3:axis:leftx:-32768 3:focus:out "
                                b"4:drop:/x.ws 5:pad:3:remove"]]):
        write("text", "cmdline-%d" % i, bytes([14]) + b"\0".join(words))
    for i, ini in enumerate([b"[keyboard]\na = K, 0\nb =\nstart=Return ; x\n[controller]\na = y\n",
                             b"[keyboard\nno value\n[mouse]\nx1 = left\n  continued\n" + b"x" * 300 + b"\n"]):
        write("text", "keymap-%d" % i, bytes([15]) + ini)


# cartridge: control, cycle step, two button bytes, eight (port, value)
# pairs, then the image.
def cart_seed(image, control, step=0, buttons=(0x11, 0x40), pokes=()):
    pairs = list(pokes) + [(0xFF, 0)] * (8 - len(pokes))
    head = bytes([control, step & 0xFF]) + bytes(buttons)
    for p, v in pairs:
        head += bytes([p, v])
    return head + image


def cartridge_seeds(cart_dir):
    names = sorted(n for n in os.listdir(cart_dir) if n.endswith((".ws", ".wsc")))
    for i, name in enumerate(names):
        with open(os.path.join(cart_dir, name), "rb") as f:
            image = f.read()
        if len(image) > 0x10000:
            continue  # keep the seeds small
        # One seed per cartridge, every other one with the other machine type,
        # all frames drawn, a reset, and port writes that enable the interrupts.
        colour = 1 if name.endswith("c") else 0
        if i % 2 == 0:
            write("cartridge", name, cart_seed(image, colour | 0x04))
        else:
            write("cartridge", name, cart_seed(image, (colour ^ 1) | 0x02 | 0x08 | 0x20 | 0x40 | 0x80,
                                               step=-3, pokes=[(0xB2, 0xF0), (0xA4, 3), (0x03, 0x50)]))
    # Tiny images: below the header size, and one whose reset code is a tight loop.
    write("cartridge", "tiny", cart_seed(b"\xEA", 0))
    loop = b"\xFA\xEB\xFE" + b"\xFF" * 13 + b"\xEA\xE0\xFF\x00\xF0" + b"\xFF" + bytes(10)
    write("cartridge", "small-loop", cart_seed(loop, 0x21))


# link: pieces, each a length byte and that many bytes of the stream.
def link_hello(version=1, delay=1, model=0, crc=0x1234ABCD, size=0x10000):
    return b"ZWLK" + struct.pack("<HBBII", version, delay, model, crc, size)


def link_frame(number, entries):
    body = struct.pack("<IH", number, len(entries))
    for cycle, value in entries:
        body += struct.pack("<IB", cycle, value)
    return bytes([1]) + struct.pack("<H", len(body)) + body


def link_pieces(stream, size):
    out = b""
    for at in range(0, len(stream), size):
        piece = stream[at:at + size]
        out += bytes([len(piece)]) + piece
    return out


def link_seeds():
    game = link_hello() + link_frame(0, []) + link_frame(1, [(800, 0x00), (1600, 0xFF), (1600, 0x5A)])
    game += bytes([2, 0, 0]) + link_frame(2, [(40703, 0x80)]) + bytes([3, 0, 0])
    write("link", "game", link_pieces(game, 255))
    write("link", "game-bytewise", link_pieces(game, 1))
    write("link", "game-cut", link_pieces(game, 7))
    write("link", "full-frame", link_pieces(link_hello(delay=3, model=1) + link_frame(5, [(i * 800, i) for i in range(256)]), 200))
    write("link", "oversized", link_pieces(link_hello() + bytes([1, 0xFF, 0xFF]), 255))
    write("link", "old-version", link_pieces(link_hello(version=0), 255))
    write("link", "http", link_pieces(b"GET / HTTP/1.0\r\n\r\n", 255))


# state: control (bits 0-1 cartridge, 2 patch a real state, 3 keep the
# checksum as it is), then patches (section, u32 offset, length, bytes) or a
# whole file. Sections in the record's order: cpu 0, memory 1, io 2,
# eeprom 3, video 4, sound 5, irq 6, driver 7, system 8, cart 9. The offsets
# are those of the record's fields as x86-64 lays them out (emulator/ws_state.h).
def patch(section, offset, data):
    return bytes([section]) + struct.pack("<IB", offset, len(data)) + data


STATE_PATCHES = {
    "sram-size": patch(1, 0x90000, struct.pack("<I", 0x100000)),
    "eeprom-size": patch(1, 0x90804, struct.pack("<I", 0xFFFF)),
    "save-type": patch(9, 5, b"\x05") + patch(9, 15, b"\x05"),
    "model": patch(8, 0, b"\x01"),
    "video-mode": patch(4, 0, b"\x05") + patch(4, 1162, b"\xff\xff"),
    "sound-counters": patch(5, 0, b"\xff" * 40) + patch(5, 60, b"\x00\x00\x00\x80" + b"\xff" * 24),
    "driver": patch(7, 0, b"\xff\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x80"),
    "cpu": patch(0, 0, b"\xff" * 64),
    "irq": patch(6, 0, b"\xff" * 10),
    "eeprom-chips": patch(3, 0, b"\xff" * 32),
    "ports": patch(2, 0, bytes(range(255))),
}


def state_seeds():
    for c in range(4):
        write("state", "real-%d" % c, bytes([c | 4]))
        write("state", "real-%d-old-checksum" % c, bytes([c | 4 | 8]) + patch(1, 0, b"\x01"))
    for i, (name, patches) in enumerate(sorted(STATE_PATCHES.items())):
        write("state", "patch-" + name, bytes([(i & 3) | 4]) + patches)
    head = b"ZEBSTATE" + struct.pack("<5I", 2, 0, 0x12345678, 65536, 10)
    write("state", "raw-header", bytes([0]) + head + b"\x03cpu" + struct.pack("<I", 40) + bytes(40) + bytes(4))
    write("state", "raw-magic", bytes([1]) + b"ZEBSTATE" + bytes(4))
    write("state", "raw-empty", bytes([2]))
    write("state", "raw-huge-section", bytes([3]) + head + b"\x03cpu" + struct.pack("<I", 0xFFFFFFF0) + bytes(4))


# battery: control (bits 0-1 which memory, bit 2 write it back), then the
# file: saves as zebwin writes them for our boot counters, the console's
# EEPROM as it starts, and sizes one off.
def boot_count_sram(count, size=8192):
    return struct.pack("<HH", 0x5A42, count) + bytes(size - 4)


def console_eeprom(size):
    e = bytearray(b"\xff" * 0x60 + bytes(0x25) + b"\xff" * (size - 0x85))[:size]
    e[0x60:0x63] = bytes([0x24, 0x0F, 0x0C])
    e[0x70:0x74] = bytes([0x20, 0x00, 0x01, 0x01])
    if size > 0x83:
        e[0x83] = 0x03
    return bytes(e)


def battery_seeds():
    write("battery", "sramboot-3", bytes([4]) + boot_count_sram(3))
    write("battery", "sramboot-short", bytes([0]) + boot_count_sram(3)[:8191])
    write("battery", "sramboot-long", bytes([4]) + boot_count_sram(3) + b"\x00")
    write("battery", "eepboot-2", bytes([5]) + struct.pack("<HH", 0x5A42, 2) + b"\xff" * 124)
    write("battery", "eepboot-empty", bytes([1]))
    write("battery", "console-mono", bytes([6]) + console_eeprom(128))
    write("battery", "console-color", bytes([7]) + console_eeprom(2048))
    write("battery", "console-color-as-mono", bytes([2]) + console_eeprom(2048))


# config: zebwin.ini as players write it (README), and broken lines.
def config_seeds():
    write("config", "readme", b"; zebwin.ini\n[keyboard]\na = K, X\nb = J\nstart = Escape, Return\n"
          b"screenshot = F9\n[controller]\na = b\nb = a\nfast_forward = leftshoulder, rightshoulder\n")
    write("config", "every-action", b"[keyboard]\n" + b"".join(
        b"%s = %s\n" % (a, k) for a, k in [(b"x1", b"UP"), (b"x2", b"RIGHT"), (b"y1", b"W"), (b"pause", b"P"),
                                           (b"fast_forward", b"TAB"), (b"frame_advance", b"PERIOD"),
                                           (b"fullscreen", b"F11"), (b"rotate", b"NUMPAD5, MULTIPLY"),
                                           (b"start", b"")]) + b"[controller]\ny4 = x\npause = back, guide\n")
    write("config", "broken", b"[keyboard\nno value\n[mouse]\nx1 = left\n  continued\n" + b"x" * 300 +
          b"\n[keyboard]\na = NOSUCHKEY\n\r\n=\n[controller]\nb = dpup, 99\n")
    write("config", "crlf", b"[keyboard]\r\na = 0\r\n\xef\xbb\xbf[controller]\r\n")
    write("config", "settings", b"link = 127.0.0.1:5000\nlink_delay = 3\n[settings]\nmodel = mono\n"
          b"fast_forward_toggle = yes\ninteger_scale = no\nrewind_seconds = 30\nrun_ahead = 2\n"
          b"lcd_ghosting = yes\nowner_name = ZEB\nowner_birthday = 2000-01-01\nowner_sex = female\n"
          b"owner_blood_type = AB\nlink_listen = 5000\nlink_delay = 99\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: fuzz/make_seeds.py CARTRIDGE_DIR")
    cpu_seeds()
    image_seeds()
    text_seeds()
    cartridge_seeds(sys.argv[1])
    link_seeds()
    state_seeds()
    battery_seeds()
    config_seeds()
