#!/usr/bin/env python3
# Turns an X window dump (xwd, TrueColor ZPixmap of 24 or 32 bits per
# pixel, as Xvfb's screens give) into a PNG, with the standard library alone.
import struct, sys, zlib

def main(src, dst):
    data = open(src, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = header[0:6]
    byte_order, bpp, bytes_per_line = header[7], header[11], header[12]
    ncolors = header[19]
    offset = header_size + ncolors * 12
    if bpp not in (24, 32):
        sys.exit("only 24 or 32 bits per pixel are handled, not %d" % bpp)
    step = bpp // 8
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * step]
        out = bytearray(b"\0")
        for x in range(width):
            px = line[step * x: step * x + step]
            if byte_order == 0:  # LSBFirst: B G R (X)
                out += bytes((px[2], px[1], px[0]))
            else:  # MSBFirst: (X) R G B
                out += bytes(px[step - 3:step])
        rows.append(bytes(out))
    raw = zlib.compress(b"".join(rows), 6)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", raw) + chunk(b"IEND", b"")
    open(dst, "wb").write(png)

if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
