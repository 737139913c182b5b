// The vantelo program.
#include "popup/popup.h"

#ifdef _WIN32

// Windows starts a GUI program (no console window) at WinMain, with the
// command line already stripped of the program's name. The popup takes no
// arguments there: the command line is ignored and the program runs as if
// started bare. The parameters are declared with plain types so that no
// system header is needed outside platform/; the linkage and calling
// convention are those of the usual declaration.
extern "C" int __stdcall WinMain(void* instance, void* previous_instance, char* command_line, int show) {
  (void)instance;
  (void)previous_instance;
  (void)command_line;
  (void)show;
  char name[] = "vantelo";
  char* argv[] = {name, nullptr};
  return popup_main(1, argv);
}

#else

int main(int argc, char** argv) { return popup_main(argc, argv); }

#endif
