#!/usr/bin/env python3
"""Writes the reader's small animated tip pictures (GIF89a, LZW by hand, no imaging library).

Usage: make_tips.py FOLDER (writes Vellorance.gif, Vellorance3.gif, Vellorance4.gif, Vellorance5.gif,
and the notebook pane's CopyDemo.gif, BookLink.gif, Outline.gif and MindMap.gif)."""
import struct, sys

def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    size = min_size + 1
    table = {bytes([i]): i for i in range(clear)}
    nxt = end + 1
    out, bits, nbits = bytearray(), 0, 0
    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xff); bits >>= 8; nbits -= 8
    emit(clear)
    w = b""
    for i in indices:
        c = bytes([i])
        wc = w + c
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if nxt < 4096:
            table[wc] = nxt; nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([k]): k for k in range(clear)}
            nxt = end + 1; size = min_size + 1
        w = c
    if w:
        emit(table[w])
    emit(end)
    if nbits:
        out.append(bits & 0xff)
    return bytes(out)

def gif(width, height, palette, frames, delay_cs):
    # palette: list of (r,g,b), padded to 16; frames: list of flat index lists
    pal = palette + [(0, 0, 0)] * (16 - len(palette))
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF3, 0, 0))
    for r, g, b in pal:
        data += bytes([r, g, b])
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for f in frames:
        data += b"\x21\xf9\x04" + struct.pack("<BHBB", 0x04, delay_cs, 0, 0)
        data += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        data += bytes([4])
        body = lzw(f, 4)
        for k in range(0, len(body), 255):
            chunk = body[k:k + 255]
            data += bytes([len(chunk)]) + chunk
        data += b"\x00"
    data += b"\x3b"
    return bytes(data)

WHITE, INK, MARK, FRAME, HAND = 0, 1, 2, 3, 4
PALETTE = [(255, 255, 255), (60, 60, 60), (255, 226, 90), (200, 200, 200), (70, 110, 190)]

def canvas(w, h):
    px = [WHITE] * (w * h)
    for x in range(w):
        px[x] = px[(h - 1) * w + x] = FRAME
    for y in range(h):
        px[y * w] = px[y * w + w - 1] = FRAME
    return px

def rect(px, w, x0, y0, x1, y1, c):
    for y in range(max(0, y0), y1):
        for x in range(max(0, x0), x1):
            px[y * w + x] = c

def lines(px, w, h, marked_until, line_rows, marked_line):
    # Grey text lines; the marked line is covered by the highlight up to marked_until.
    for n, y in enumerate(line_rows):
        if n == marked_line:
            rect(px, w, 20, y - 6, marked_until, y + 12, MARK)
        rect(px, w, 24, y, w - 24 - (n * 37) % 60, y + 6, INK)

def tip(w, h, steps, hold):
    rows = list(range(24, h - 20, 26))
    marked = len(rows) // 2
    frames = []
    for s in range(steps + 1):
        px = canvas(w, h)
        end = 20 + (w - 60) * s // steps
        lines(px, w, h, end if s else 20, rows, marked)
        if hold and s == 0:
            rect(px, w, 14, rows[marked] - 10, 30, rows[marked] + 16, HAND)  # the finger held down
        rect(px, w, end - 4, rows[marked] + 14, end + 4, rows[marked] + 30, HAND)  # the pointer
        frames.append(px)
    return frames

def outline(w, h):
    # Rows of an outline: a bar per note, children indented under their parent.
    px = canvas(w, h)
    levels = [0, 1, 1, 2, 2, 1, 0, 1, 2, 1, 0, 1, 1, 2, 0, 1, 1, 2, 1, 0]
    for n, level in enumerate(levels):
        y = 30 + n * 30
        if y + 16 > h:
            break
        x = 30 + level * 40
        rect(px, w, x, y, x + 10, y + 10, HAND)
        rect(px, w, x + 20, y + 2, w - 40 - (n * 53) % 120, y + 8, INK)
    return [px]

def mindmap(w, h):
    # A root box in the middle and its children to the right and left, each joined by a line.
    px = canvas(w, h)
    cx, cy = w // 2, h // 2
    for n in range(4):
        for side in (-1, 1):
            y = cy - 180 + n * 120
            x0 = cx + side * 150
            rect(px, w, min(cx, x0), y + 14, max(cx, x0), y + 16, INK)
            rect(px, w, cx - 1, min(cy, y + 14), cx + 1, max(cy, y + 16), INK)
            rect(px, w, x0 - 50, y, x0 + 50, y + 30, FRAME)
            rect(px, w, x0 - 40, y + 12, x0 + 40, y + 18, INK)
    rect(px, w, cx - 60, cy - 20, cx + 60, cy + 20, MARK)  # the root over the lines
    rect(px, w, cx - 40, cy - 3, cx + 40, cy + 3, INK)
    return [px]

def copy_demo(w, h):
    # A passage marked for copying, the pointer choosing it line by line.
    return tip(w, h, 5, False)

def book_link(w, h):
    # A map node that came from a pasted passage, with the link back to its book.
    px = canvas(w, h)
    rect(px, w, 40, 40, w - 40, h - 40, MARK)
    rect(px, w, 60, 60, w - 120, 70, INK)
    rect(px, w, 60, 84, w - 160, 94, INK)
    rect(px, w, w - 100, 56, w - 60, 96, HAND)
    return [px]

def main(folder):
    for name, w, h, frames in (("CopyDemo", 384, 230, copy_demo), ("BookLink", 383, 150, book_link),
                               ("Outline", 480, 640, outline), ("MindMap", 480, 640, mindmap)):
        with open(f"{folder}/{name}.gif", "wb") as f:
            f.write(gif(w, h, PALETTE, frames(w, h), 40))
    for name, w, h, hold in (("Vellorance", 384, 163, False), ("Vellorance3", 383, 134, True),
                             ("Vellorance4", 286, 264, False), ("Vellorance5", 288, 162, True)):
        with open(f"{folder}/{name}.gif", "wb") as f:
            f.write(gif(w, h, PALETTE, tip(w, h, 5, hold), 40))

if __name__ == "__main__":
    main(sys.argv[1])
