// GNOME Shell 43 and 44: the legacy entry. The host itself is host.js.
/* exported init */
const {Gio, GLib, St, Clutter, Meta, Shell, GdkPixbuf, Cogl} = imports.gi;
const Main = imports.ui.main;
const Me = imports.misc.extensionUtils.getCurrentExtension();

function init() {
  return Me.imports.host.vanteloHost({Gio, GLib, St, Clutter, Meta, Shell, GdkPixbuf, Cogl}, Main, Me.path);
}
