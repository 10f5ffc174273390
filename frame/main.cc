// Entry point of brindle: installs the real platform and runs the program.
#include "frame/app.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::install_real();
  int code = frame::brindle_main(argc, argv);
  platform::restore_terminal();
  return code;
}
