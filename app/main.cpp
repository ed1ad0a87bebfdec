// Program entry of the editor: the command line, then the terminal backend
// around the editor's own entry.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "app/app_main.h"
#include "app/command_line.h"
#include "db/table/table.h"
#include "ui/terminal/terminal.h"

int main(int argc, char** argv) {
  CommandLineResult command = app_parse_command_line(argc, argv);
  fputs(command.out.c_str(), stdout);
  fputs(command.err.c_str(), stderr);
  if (command.exit_status >= 0) return command.exit_status;
  const CommandLine& options = command.options;
  if (chdir(options.data_dir.c_str()) != 0) {
    fprintf(stderr, "trivia-editor: cannot work in \"%s\": %s\n", options.data_dir.c_str(),
            strerror(errno));
    return 1;
  }
  // Every save the SysOp makes is durable: of the weaker promises
  // TRIVIA_DB_SYNC may name, the editor takes only off (for tests and bulk
  // work), never safe.
  if (tbl_sync() == SyncPromise::kSafe) tbl_set_sync(SyncPromise::kDurable);
  terminal_use_mouse(options.mouse);
  if (terminal_start() != 0) return 1;
  // The editor's entry reads the one word it knows from the front of its
  // arguments.
  char word[] = "qinit";
  char* entry_argv[] = {argv[0], options.question_init ? word : nullptr, nullptr};
  int status = app_main(options.question_init ? 2 : 1, entry_argv);
  terminal_stop();
  return status;
}
