// The vantelo program.
#include "popup/popup.h"

// On Windows too: the Windows program is a GUI program (no console window of
// its own), and the C runtime still hands its command line to main as argv.
int main(int argc, char** argv) { return popup_main(argc, argv); }
