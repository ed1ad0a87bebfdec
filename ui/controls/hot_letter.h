// The hot-letter rule shared by the menu and the list: where a typed
// letter moves the highlight among a control's items.
#pragma once

enum HotLetterStep {
  kHotLetterNone,  // no move
  kHotLetterDown,  // down one item
  kHotLetterGoTo,  // to the item in *target
};

// The step for the key `key` (its low byte, a-z folded to upper case,
// compared with the items' first characters folded the same way) among the
// `count` items of which `current` is highlighted. When the current item
// starts with the letter: down one item if the next item starts with it
// too, else no move. Otherwise to the first item that starts with it, or
// no move when none does. A key whose low byte is 0 never moves.
HotLetterStep hot_letter_step(const char* const* items, int count, int current, int key,
                              int* target);
