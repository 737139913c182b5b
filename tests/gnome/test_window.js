// A plain GTK 4 window for the GNOME test: maximized, it says on standard
// output when it gains or loses the focus ("active" / "inactive") and
// where each button press lands ("press BUTTON X Y").
imports.gi.versions.Gtk = '4.0';
const {Gtk, GLib} = imports.gi;

const app = new Gtk.Application({application_id: 'org.vantelo.TestWindow'});
app.connect('activate', () => {
  const window = new Gtk.ApplicationWindow({application: app, title: 'test window'});
  const click = new Gtk.GestureClick({button: 0});
  click.connect('pressed', (gesture, n, x, y) => {
    printerr(`press ${gesture.get_current_button()} ${Math.round(x)} ${Math.round(y)}`);
  });
  window.add_controller(click);
  window.connect('notify::is-active', () => printerr(window.is_active ? 'active' : 'inactive'));
  window.maximize();
  window.present();
});
app.run([]);
