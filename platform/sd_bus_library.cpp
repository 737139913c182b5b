// sd-bus loaded at run time (see sd_bus_library.h).
#include "platform/sd_bus_library.h"

#include <dlfcn.h>

// The one record all callers read; as a global it starts zeroed, so the handle and every function
// pointer are null until a load succeeds.
SdBusLibrary sdbus;

void sd_bus_library_unload() {
  if (sdbus.library) dlclose(sdbus.library);
  // Value-initializing the whole record nulls each function pointer with the handle, so no pointer
  // into a closed library is kept; with nothing loaded this only clears the record.
  sdbus = SdBusLibrary{};
}

template <typename F>
static bool bind(F* to, const char* name) {
  *to = reinterpret_cast<F>(dlsym(sdbus.library, name));
  // Null when dlsym does not find the name, which makes the whole load fail.
  return *to != nullptr;
}

int sd_bus_library_load() {
  // A failed load clears the record, so a non-null handle means every function was bound.
  if (sdbus.library) return 1;
  // RTLD_NOW resolves the library's symbols at open, so a missing dependency fails here rather
  // than at a first call.
  sdbus.library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!sdbus.library) return 0;
  if (bind(&sdbus.open_user, "sd_bus_open_user") && bind(&sdbus.flush_close_unref, "sd_bus_flush_close_unref") &&
      bind(&sdbus.call, "sd_bus_call") && bind(&sdbus.call_method, "sd_bus_call_method") &&
      bind(&sdbus.new_method_call, "sd_bus_message_new_method_call") &&
      bind(&sdbus.message_unref, "sd_bus_message_unref") && bind(&sdbus.append, "sd_bus_message_append") &&
      bind(&sdbus.append_array, "sd_bus_message_append_array") &&
      bind(&sdbus.open_container, "sd_bus_message_open_container") &&
      bind(&sdbus.close_container, "sd_bus_message_close_container") &&
      bind(&sdbus.enter_container, "sd_bus_message_enter_container") &&
      bind(&sdbus.exit_container, "sd_bus_message_exit_container") && bind(&sdbus.read, "sd_bus_message_read") &&
      bind(&sdbus.read_array, "sd_bus_message_read_array") &&
      bind(&sdbus.peek_type, "sd_bus_message_peek_type") && bind(&sdbus.skip, "sd_bus_message_skip") &&
      bind(&sdbus.is_signal, "sd_bus_message_is_signal") && bind(&sdbus.get_sender, "sd_bus_message_get_sender") &&
      bind(&sdbus.add_filter, "sd_bus_add_filter") && bind(&sdbus.add_match, "sd_bus_add_match") &&
      bind(&sdbus.process, "sd_bus_process") && bind(&sdbus.wait, "sd_bus_wait") &&
      bind(&sdbus.error_has_name, "sd_bus_error_has_name") && bind(&sdbus.error_free, "sd_bus_error_free"))
    return 1;
  // The && chain stops at the first name not found; unloading drops the handle and the pointers
  // already bound.
  sd_bus_library_unload();
  return 0;
}

const char* sd_bus_library_error() {
  // dlerror clears the error it reports, so a second call gives "not found".
  const char* text = dlerror();
  return text ? text : "not found";
}
