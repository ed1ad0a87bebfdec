// Reaching the main menu of an editor just started in tmux, whether or not
// it shows the title screen first.
#pragma once

#include "tests/support/tmux_session.h"

// Waits up to five times two seconds for the main menu, sending Space
// after each wait that did not see it (which passes the title screen).
// True once the menu is shown.
inline bool wait_for_main_menu(TmuxSession& session) {
  for (int tries = 0; tries < 5; ++tries) {
    if (session.wait_for_text("Your Choice ??", 2000)) return true;
    session.send_keys({"Space"});
  }
  return false;
}
