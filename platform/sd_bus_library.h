// sd-bus (libsystemd), loaded at run time. A program on an X server or a
// wlroots compositor never needs D-Bus; loading libsystemd (with the
// libraries it brings) only where a desktop's D-Bus service is spoken to
// keeps those programs some 1.3 MB smaller. Its functions are bound once per
// load, in sd_bus_library_load, into the record `sdbus`. For platform/ only.
#pragma once

#include <systemd/sd-bus.h>

struct SdBusLibrary {
  void* library;
  int (*open_user)(sd_bus**);
  sd_bus* (*flush_close_unref)(sd_bus*);
  int (*call)(sd_bus*, sd_bus_message*, uint64_t, sd_bus_error*, sd_bus_message**);
  int (*call_method)(sd_bus*, const char*, const char*, const char*, const char*, sd_bus_error*, sd_bus_message**,
                     const char*, ...);
  int (*new_method_call)(sd_bus*, sd_bus_message**, const char*, const char*, const char*, const char*);
  sd_bus_message* (*message_unref)(sd_bus_message*);
  int (*append)(sd_bus_message*, const char*, ...);
  int (*append_array)(sd_bus_message*, char, const void*, size_t);
  int (*open_container)(sd_bus_message*, char, const char*);
  int (*close_container)(sd_bus_message*);
  int (*enter_container)(sd_bus_message*, char, const char*);
  int (*exit_container)(sd_bus_message*);
  int (*read)(sd_bus_message*, const char*, ...);
  int (*read_array)(sd_bus_message*, char, const void**, size_t*);
  int (*peek_type)(sd_bus_message*, char*, const char**);
  int (*skip)(sd_bus_message*, const char*);
  int (*is_signal)(sd_bus_message*, const char*, const char*);
  const char* (*get_sender)(sd_bus_message*);
  int (*add_filter)(sd_bus*, sd_bus_slot**, sd_bus_message_handler_t, void*);
  int (*add_match)(sd_bus*, sd_bus_slot**, const char*, sd_bus_message_handler_t, void*);
  int (*process)(sd_bus*, sd_bus_message**);
  int (*wait)(sd_bus*, uint64_t);
  int (*error_has_name)(const sd_bus_error*, const char*);
  void (*error_free)(sd_bus_error*);
};
extern SdBusLibrary sdbus;

// 1 when libsystemd is loaded (now or before) and every function found.
int sd_bus_library_load();
void sd_bus_library_unload();
// dlerror's text, or "not found".
const char* sd_bus_library_error();
