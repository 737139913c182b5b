# A screenshot of KWin's screen through its screenshot service
# (org.kde.KWin.ScreenShot2 on the session bus), written as a binary PPM:
#   kwin_shot.py OUT.ppm            the active screen
#   kwin_shot.py OUT.ppm X Y W H    that area, in logical units
# The pixels come raw through a pipe, in the layout the reply describes
# (Qt's image formats); the cursor is left out. Exits 1, saying why, when
# the service refuses or the pixels cannot be read.
import os
import sys
import threading

import dbus

# Qt image formats: which byte of a pixel (in memory, little-endian) holds
# red, green and blue.
FORMATS = {
    4: (2, 1, 0),   # RGB32: 0xffRRGGBB
    5: (2, 1, 0),   # ARGB32
    6: (2, 1, 0),   # ARGB32, premultiplied
    16: (0, 1, 2),  # RGBX8888
    17: (0, 1, 2),  # RGBA8888
    18: (0, 1, 2),  # RGBA8888, premultiplied
}


def main():
    out = sys.argv[1]
    area = [int(v) for v in sys.argv[2:6]]
    bus = dbus.SessionBus()
    service = dbus.Interface(bus.get_object('org.kde.KWin', '/org/kde/KWin/ScreenShot2'),
                             'org.kde.KWin.ScreenShot2')
    read_end, write_end = os.pipe()
    data = []
    # KWin writes the pixels once it has replied; the pipe is drained
    # meanwhile so that a large screen cannot fill it first.
    reader = threading.Thread(target=lambda: data.append(os.fdopen(read_end, 'rb').read()))
    reader.start()
    # The message takes a copy of the write end, and Python keeps that copy
    # for as long as the call's arguments live (a refused call's exception
    # holds them): it is taken back and closed by hand, so that the reader
    # sees the end of the pixels once KWin has closed its own.
    pipe = dbus.types.UnixFd(write_end)
    os.close(write_end)
    try:
        options = dbus.Dictionary({}, signature='sv')
        if area:
            x, y, w, h = area
            reply = service.CaptureArea(dbus.Int32(x), dbus.Int32(y), dbus.UInt32(w), dbus.UInt32(h), options,
                                        pipe, timeout=10)
        else:
            reply = service.CaptureActiveScreen(options, pipe, timeout=10)
        refused = None
    except dbus.DBusException as e:
        reply, refused = None, e.get_dbus_name()
    os.close(pipe.take())
    reader.join()
    if refused:
        print('kwin_shot: refused: %s' % refused, file=sys.stderr)
        return 1
    width, height, stride = int(reply['width']), int(reply['height']), int(reply['stride'])
    fmt = int(reply['format'])
    pixels = data[0]
    if fmt not in FORMATS or len(pixels) < stride * height or stride < width * 4:
        print('kwin_shot: unexpected image: format %d, %dx%d, stride %d, %d bytes' %
              (fmt, width, height, stride, len(pixels)), file=sys.stderr)
        return 1
    r, g, b = FORMATS[fmt]
    rows = bytearray()
    for y in range(height):
        row = pixels[y * stride:y * stride + width * 4]
        packed = bytearray(width * 3)
        packed[0::3] = row[r::4]
        packed[1::3] = row[g::4]
        packed[2::3] = row[b::4]
        rows += packed
    with open(out, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (width, height))
        f.write(rows)
    return 0


sys.exit(main())
