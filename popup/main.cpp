// The vantelo program.
#include "popup/popup.h"

int main(int argc, char** argv) { return popup_main(argc, argv); }
