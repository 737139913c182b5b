// The entry for GNOME Shell 45 and later cannot run here (the Shell is 43):
// this checks its shape as far as gjs alone goes. The Shell's own modules
// (ui/main.js, extensions/extension.js) and its libraries (St, Clutter,
// Meta, Shell, Cogl) are stood in for by small stubs; Gio, GLib and
// GdkPixbuf are the real ones. Run as
//   gjs -m module_entry.js FOLDER
// where FOLDER holds a copy of the extension whose extension-45.js imports
// were pointed at the stubs in FOLDER/stubs/ (tests/gnome/module_entry.sh).
// Checked: the module loads; its default export is a class derived from
// the Shell's Extension with enable and disable; enable reads host.js and
// exports the host on the session bus (its interface is seen by
// introspection), and disable takes it away again.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import System from 'system';

const folder = ARGV[0];
const failures = [];
const check = (ok, what) => {
  if (!ok) failures.push(what);
};

const {Extension} = await import(`file://${folder}/stubs/extension.js`);
const entry = await import(`file://${folder}/extension.js`);
const Entry = entry.default;
check(typeof Entry === 'function', 'the default export is not a class');
check(Entry && Entry.prototype instanceof Extension, 'the default export does not derive from Extension');
check(Entry && typeof Entry.prototype.enable === 'function' && typeof Entry.prototype.disable === 'function',
  'no enable and disable');

function introspect() {
  return new Promise(resolve => {
    Gio.DBus.session.call(Gio.DBus.session.get_unique_name(), '/org/vantelo/Host',
      'org.freedesktop.DBus.Introspectable', 'Introspect', null, new GLib.VariantType('(s)'),
      Gio.DBusCallFlags.NONE, 2000, null, (connection, result) => {
        try {
          resolve(connection.call_finish(result).deep_unpack()[0]);
        } catch (e) {
          resolve('');
        }
      });
  });
}

if (failures.length === 0) {
  const extension = new Entry({uuid: 'vantelo@vantelo.org', path: folder});
  extension.enable();
  const enabled = await introspect();
  check(enabled.includes('org.vantelo.Host1'), 'enable did not export the host');
  check(enabled.includes('name="ReadDesktop"'), 'the host has no ReadDesktop');
  extension.disable();
  const disabled = await introspect();
  check(!disabled.includes('org.vantelo.Host1'), 'disable left the host exported');
}

for (const failure of failures) printerr(`FAIL: ${failure}`);
print(failures.length ? 'the module entry is not right' : 'the module entry is right');
System.exit(failures.length ? 1 : 0);
