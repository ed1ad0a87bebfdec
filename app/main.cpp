// Program entry of the editor: the terminal backend around the editor's
// own entry.
#include "app/app_main.h"
#include "ui/screen/terminal.h"

int main(int argc, char** argv) {
  if (terminal_start() != 0) return 1;
  int status = app_main(argc, argv);
  terminal_stop();
  return status;
}
