# Reads a chart PNG written by praxo and prints its size, the colour class
# (red, green, blue, white, grey, black or other) of named points, and the
# classes that cover at least 20 pixels of named rectangles:
#   python3 chart_pixels.py FILE NAME=X,Y NAME=X0,Y0,X1,Y1 ...
# (not a case of its own; the .after scripts of the chart cases call it, and
# import its read_png)
import struct, sys, zlib


def read_png(path):
    """Width, height, bytes per pixel and the decoded rows of an 8-bit RGB or
    RGBA PNG file (what cairo writes)."""
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos, idat = 8, b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    bpp = {2: 3, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    rows, prev, stride = [], bytearray(w * bpp), w * bpp
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows


def main():
    w, h, bpp, rows = read_png(sys.argv[1])

    def kind(x, y):
        r, g, b = rows[y][x * bpp:x * bpp + 3]
        if r > g + 60 and r > b + 60: return 'red'
        if g > r + 60 and g > b + 60: return 'green'
        if b > r + 60 and b > g + 30: return 'blue'
        if max(r, g, b) - min(r, g, b) < 30:
            return 'white' if min(r, g, b) > 230 else 'black' if max(r, g, b) < 60 else 'grey'
        return 'other'
    print('size', w, 'x', h)
    for arg in sys.argv[2:]:
        name, at = arg.split('=')
        v = [int(p) for p in at.split(',')]
        if len(v) == 2:
            print('%s (%d, %d): %s' % (name, v[0], v[1], kind(v[0], v[1])))
            continue
        counts = {}
        for y in range(v[1], v[3]):
            for x in range(v[0], v[2]):
                k = kind(x, y)
                counts[k] = counts.get(k, 0) + 1
        print('%s (%d, %d to %d, %d): %s' % (name, v[0], v[1], v[2], v[3],
                                            ' '.join(sorted(k for k, n in counts.items() if n >= 20))))


if __name__ == '__main__':
    main()
