// The GNOME Shell side of vantelo: a thin host that shows the pixels the
// program gives it above every window, tells the program where the pointer
// is while it is over the place the program watches, and reads the desktop
// under a rectangle. It draws nothing of its own: every pixel of the box is
// the program's.
//
// This file is shared by both entry files (extension.js for GNOME Shell 43
// and 44, extension-45.js for 45 and later): it has neither imports nor
// exports. The entry hands vanteloHost what it needs and gets back
// { enable, disable }.
//
// Only vantelo drives it. The host is spoken to on the session bus, object
// /org/vantelo/Host on the Shell's own connection (org.gnome.Shell),
// interface org.vantelo.Host1. A caller becomes the client with Open, which
// is granted only when the executable behind its bus name
// (GetConnectionUnixProcessID, then /proc/PID/exe) is one of the allowed
// programs: /usr/bin/vantelo, and the paths listed one a line in the file
// allowed-programs beside this one (for a build run from elsewhere). Every
// other method answers only the client, and the pointer reports go to it
// alone (unicast). There is one client at a time: Open from another while
// the client's name is on the bus is refused. When the client's name leaves
// the bus (the program ended in any way), its box goes at once.
//
// Coordinates are the stage's logical pixels times the scale the Shell
// draws at (device pixels), the program's own unit.

const HOST_PATH = '/org/vantelo/Host';
const HOST_INTERFACE = 'org.vantelo.Host1';
const INSTALLED_PROGRAM = '/usr/bin/vantelo';

const HOST_XML = `<node>
  <interface name="org.vantelo.Host1">
    <method name="Open">
      <arg type="(iiii)" direction="out" name="work_area"/>
      <arg type="(ii)" direction="out" name="screen"/>
      <arg type="i" direction="out" name="scale"/>
    </method>
    <method name="Watch"><arg type="(iiii)" direction="in" name="place"/></method>
    <method name="Show">
      <arg type="(iiii)" direction="in" name="rect"/>
      <arg type="ay" direction="in" name="rows"/>
    </method>
    <method name="Hide"/>
    <method name="ReadDesktop">
      <arg type="(iiii)" direction="in" name="rect"/>
      <arg type="ay" direction="out" name="rows"/>
    </method>
    <signal name="Pointer">
      <arg type="i" name="x"/><arg type="i" name="y"/><arg type="u" name="buttons"/>
    </signal>
    <signal name="Area">
      <arg type="(iiii)" name="work_area"/><arg type="(ii)" name="screen"/><arg type="i" name="scale"/>
    </signal>
  </interface>
</node>`;

// Buttons as the program reads them: 1 left, 2 right, 4 middle.
const BUTTON_LEFT = 1;
const BUTTON_RIGHT = 2;
const BUTTON_MIDDLE = 4;
// While the pointer rests on the shown box, the buttons are looked at this
// often: a press without a move brings no cursor report. A hand's click
// lasts longer.
const BUTTON_LOOK_MS = 20;

// gi: { Gio, GLib, St, Clutter, Meta, Shell, GdkPixbuf, Cogl }; Main: the
// Shell's ui/main; path: the extension's folder.
function vanteloHost(gi, Main, path) {
  const {Gio, GLib, St, Clutter, Meta, Shell, GdkPixbuf, Cogl} = gi;
  let exported = null;
  let client = null;        // the client's unique bus name
  let clientWatch = 0;      // bus_watch_name id for it
  let allowed = [];
  let actor = null;         // the box, while it exists
  let watched = null;       // [left, top, right, bottom] in device pixels
  let inside = false;       // the pointer was in the watched place at the last report
  let lastButtons = 0;
  let tracker = null;
  let signals = [];         // [object, id]
  let buttonLook = 0;

  const scale = () => St.ThemeContext.get_for_stage(global.stage).scale_factor;

  function readAllowed() {
    const list = [INSTALLED_PROGRAM];
    try {
      const [ok, bytes] = GLib.file_get_contents(`${path}/allowed-programs`);
      if (ok) {
        for (const line of new TextDecoder().decode(bytes).split('\n')) {
          const p = line.trim();
          if (p.startsWith('/')) list.push(p);
        }
      }
    } catch (e) {
      // No list beside the extension: the installed program alone.
    }
    return list;
  }

  function area() {
    const s = scale();
    const monitor = Main.layoutManager.primaryIndex;
    const wa = Main.layoutManager.getWorkAreaForMonitor(monitor);
    return new GLib.Variant('((iiii)(ii)i)', [
      [wa.x * s, wa.y * s, (wa.x + wa.width) * s, (wa.y + wa.height) * s],
      [global.stage.width * s, global.stage.height * s], s * 100]);
  }

  function send(name, variant) {
    if (!client) return;
    Gio.DBus.session.emit_signal(client, HOST_PATH, HOST_INTERFACE, name, variant);
  }

  // Mutter's seat sets the button masks in the order of the evdev codes
  // (left, right, middle), so BUTTON2_MASK is the right button here.
  function buttonsNow() {
    const [, , mods] = global.get_pointer();
    return ((mods & Clutter.ModifierType.BUTTON1_MASK) ? BUTTON_LEFT : 0) |
      ((mods & Clutter.ModifierType.BUTTON2_MASK) ? BUTTON_RIGHT : 0) |
      ((mods & Clutter.ModifierType.BUTTON3_MASK) ? BUTTON_MIDDLE : 0);
  }

  function stopButtonLook() {
    if (buttonLook) GLib.source_remove(buttonLook);
    buttonLook = 0;
  }

  // A report when the pointer is in the watched place, moved in it, or has
  // just left it; nothing while it moves elsewhere.
  function pointerReport() {
    if (!client || !watched) return;
    const s = scale();
    const [lx, ly] = global.get_pointer();
    const x = lx * s, y = ly * s;
    const now = x >= watched[0] && x < watched[2] && y >= watched[1] && y < watched[3];
    if (!now && !inside) return;
    inside = now;
    lastButtons = buttonsNow();
    send('Pointer', new GLib.Variant('(iiu)', [x, y, lastButtons]));
    lookAtButtons();
  }

  // While the pointer rests on the shown box, a look at the buttons every
  // BUTTON_LOOK_MS; nowhere else.
  function lookAtButtons() {
    if (!inside || !actor || !actor.visible) {
      stopButtonLook();
      return;
    }
    if (buttonLook) return;
    buttonLook = GLib.timeout_add(GLib.PRIORITY_DEFAULT, BUTTON_LOOK_MS, () => {
      if (!inside || !actor || !actor.visible) {
        buttonLook = 0;
        return GLib.SOURCE_REMOVE;
      }
      if (buttonsNow() !== lastButtons) pointerReport();
      return GLib.SOURCE_CONTINUE;
    });
  }

  function removeBox() {
    stopButtonLook();
    if (!actor) return;
    Main.layoutManager.removeChrome(actor);
    actor.destroy();
    actor = null;
  }

  function dropClient() {
    removeBox();
    if (clientWatch) Gio.bus_unwatch_name(clientWatch);
    clientWatch = 0;
    client = null;
    watched = null;
    inside = false;
  }

  function rectOf(r) {
    const [left, top, right, bottom] = r;
    if (![left, top, right, bottom].every(Number.isInteger) || right <= left || bottom <= top ||
        right - left > 16384 || bottom - top > 16384)
      return null;
    return [left, top, right, bottom];
  }

  function show(r, rows) {
    const rect = rectOf(r);
    if (!rect) throw new Error('bad rectangle');
    const w = rect[2] - rect[0], h = rect[3] - rect[1];
    if (rows.length !== w * h * 3) throw new Error('pixels of another size than the rectangle');
    const s = scale();
    if (!actor) {
      actor = new St.Widget({reactive: false, can_focus: false, track_hover: false});
      actor.set_content_scaling_filters(Clutter.ScalingFilter.NEAREST, Clutter.ScalingFilter.NEAREST);
      Main.layoutManager.addTopChrome(actor, {affectsInputRegion: false});
    }
    const content = St.ImageContent.new_with_preferred_size(w, h);
    if (content.set_data.length >= 6) {
      const context = global.stage.context.get_backend().get_cogl_context();
      content.set_data(context, rows, Cogl.PixelFormat.BGR_888, w, h, w * 3);
    } else {
      content.set_data(rows, Cogl.PixelFormat.BGR_888, w, h, w * 3);
    }
    actor.set_content(content);
    actor.set_position(rect[0] / s, rect[1] / s);
    actor.set_size(w / s, h / s);
    // Above whatever came into the top chrome since.
    actor.get_parent().set_child_above_sibling(actor, null);
    actor.show();
    lookAtButtons();
  }

  // The desktop under the rectangle, blue green red: the box is taken away
  // first, so that it is never part of what is read.
  function readDesktop(r, invocation) {
    const rect = rectOf(r);
    if (!rect) throw new Error('bad rectangle');
    if (actor) actor.hide();
    stopButtonLook();
    const s = scale();
    const w = rect[2] - rect[0], h = rect[3] - rect[1];
    const stream = Gio.MemoryOutputStream.new_resizable();
    const shooter = new Shell.Screenshot();
    shooter.screenshot_area(rect[0] / s, rect[1] / s, w / s, h / s, stream, (o, result) => {
      try {
        shooter.screenshot_area_finish(result);
        stream.close(null);
        const png = stream.steal_as_bytes();
        const pixbuf = GdkPixbuf.Pixbuf.new_from_stream(Gio.MemoryInputStream.new_from_bytes(png), null);
        if (pixbuf.get_width() !== w || pixbuf.get_height() !== h)
          throw new Error('the screenshot is of another size');
        const from = pixbuf.get_pixels();
        const stride = pixbuf.get_rowstride(), n = pixbuf.get_n_channels();
        const out = new Uint8Array(w * h * 3);
        for (let y = 0; y < h; y++) {
          for (let x = 0; x < w; x++) {
            const i = y * stride + x * n, o = (y * w + x) * 3;
            out[o] = from[i + 2];
            out[o + 1] = from[i + 1];
            out[o + 2] = from[i];
          }
        }
        invocation.return_value(new GLib.Variant('(ay)', [out]));
      } catch (e) {
        invocation.return_dbus_error('org.vantelo.Host1.Error.Failed', String(e.message));
      }
    });
  }

  // Grants Open to an allowed program (another learns nothing, not even
  // whether a client is there); every other call only to the client.
  function open(invocation) {
    const sender = invocation.get_sender();
    Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
      'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]), new GLib.VariantType('(u)'),
      Gio.DBusCallFlags.NONE, -1, null, (conn, result) => {
        let exe = '';
        try {
          const [pid] = conn.call_finish(result).deep_unpack();
          exe = GLib.file_read_link(`/proc/${pid}/exe`);
        } catch (e) {
          exe = '';
        }
        if (!allowed.includes(exe)) {
          invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
            `only vantelo may use this (the caller runs ${exe || 'an unknown program'})`);
          return;
        }
        if (client && client !== sender) {
          invocation.return_dbus_error('org.vantelo.Host1.Error.Busy',
            'another vantelo already shows its box on this desktop');
          return;
        }
        if (!client) {
          client = sender;
          clientWatch = Gio.bus_watch_name_on_connection(Gio.DBus.session, sender,
            Gio.BusNameWatcherFlags.NONE, null, () => dropClient());
        }
        invocation.return_value(area());
      });
  }

  function handle(connection, sender, objectPath, interfaceName, method, parameters, invocation) {
    if (method === 'Open') {
      open(invocation);
      return;
    }
    if (!client || sender !== client) {
      invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied', 'call Open first');
      return;
    }
    try {
      const args = parameters.deep_unpack();
      if (method === 'Watch') {
        watched = rectOf(args[0]);
        inside = false;
        pointerReport();
        invocation.return_value(null);
      } else if (method === 'Show') {
        show(args[0], args[1]);
        invocation.return_value(null);
      } else if (method === 'Hide') {
        removeBox();
        invocation.return_value(null);
      } else if (method === 'ReadDesktop') {
        readDesktop(args[0], invocation);
      } else {
        invocation.return_dbus_error('org.freedesktop.DBus.Error.UnknownMethod', method);
      }
    } catch (e) {
      invocation.return_dbus_error('org.freedesktop.DBus.Error.InvalidArgs', String(e.message));
    }
  }

  function areaChanged() {
    send('Area', area());
  }

  function connect(object, name, callback) {
    signals.push([object, object.connect(name, callback)]);
  }

  return {
    enable() {
      allowed = readAllowed();
      const info = Gio.DBusNodeInfo.new_for_xml(HOST_XML).interfaces[0];
      exported = Gio.DBus.session.register_object(HOST_PATH, info, handle, null, null);
      tracker = Meta.CursorTracker.get_for_display(global.display);
      connect(tracker, 'position-invalidated', pointerReport);
      connect(global.display, 'workareas-changed', areaChanged);
      connect(Main.layoutManager, 'monitors-changed', areaChanged);
      connect(St.ThemeContext.get_for_stage(global.stage), 'notify::scale-factor', areaChanged);
    },
    disable() {
      dropClient();
      for (const [object, id] of signals) object.disconnect(id);
      signals = [];
      tracker = null;
      if (exported) Gio.DBus.session.unregister_object(exported);
      exported = null;
    },
  };
}
