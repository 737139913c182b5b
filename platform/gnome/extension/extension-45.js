// GNOME Shell 45 and later: the ES-module entry, installed as extension.js
// with the metadata for those versions (see platform/gnome/CMakeLists.txt).
// The host itself is host.js, shared with the entry for 43 and 44: a module
// cannot import a legacy script, so its text is read and run here.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import St from 'gi://St';
import Clutter from 'gi://Clutter';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import GdkPixbuf from 'gi://GdkPixbuf';
import Cogl from 'gi://Cogl';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

function loadHost(path) {
  const [, bytes] = GLib.file_get_contents(`${path}/host.js`);
  // eslint-disable-next-line no-new-func
  return new Function(`${new TextDecoder().decode(bytes)}\nreturn vanteloHost;`)();
}

export default class VanteloExtension extends Extension {
  enable() {
    const vanteloHost = loadHost(this.path);
    this._host = vanteloHost({Gio, GLib, St, Clutter, Meta, Shell, GdkPixbuf, Cogl}, Main, this.path);
    this._host.enable();
  }

  disable() {
    this._host.disable();
    this._host = null;
  }
}
