#!/bin/sh
# trivia-db links the door's data rules and the database, never the editor
# (app/) or the screen toolkit (ui/): none of their functions is in the
# program. The program is given as $1; a second program that does link
# them ($2, the editor) shows that the pattern finds them where they are.
set -u
pattern=' [TtWw] (app_|scr_|fld_|kbd_|msg_|win_|box_|cur_|snd_|menu_|list_|form_|help_|platform_|term_|headless_)'
tool_symbols=$(nm -C "$1") || { echo "FAIL: nm cannot read $1"; exit 1; }
editor_symbols=$(nm -C "$2") || { echo "FAIL: nm cannot read $2"; exit 1; }
if ! printf '%s\n' "$editor_symbols" | grep -Eq "$pattern"; then
  echo "FAIL: no toolkit function found in $2 either: the pattern finds nothing"
  exit 1
fi
if ! printf '%s\n' "$tool_symbols" | grep -q ' T build_question'; then
  echo "FAIL: $1 does not hold build_question: not the program meant"
  exit 1
fi
found=$(printf '%s\n' "$tool_symbols" | grep -E "$pattern")
if [ -n "$found" ]; then
  echo "FAIL: $1 links code of the editor or the toolkit:"
  printf '%s\n' "$found" | head -20
  exit 1
fi
echo "ok: $1 holds no function of app/ or ui/"
