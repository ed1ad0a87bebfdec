// Intrusive singly linked lists: records whose first field is the pointer
// to the next record. New members go to the front.
#pragma once

#include <cstring>

inline void* list_next(const void* item) {
  void* next;
  std::memcpy(&next, item, sizeof next);
  return next;
}
inline void list_set_next(void* item, void* next) {
  std::memcpy(item, &next, sizeof next);
}

// Puts `item` at the front of the list whose first record is *head.
inline void list_push(void** head, void* item) {
  list_set_next(item, *head);
  *head = item;
}

// True when `item` is a member of the list (a null item never is).
inline bool list_contains(const void* head, const void* item) {
  if (item == nullptr) return false;
  for (const void* p = head; p != nullptr; p = list_next(p))
    if (p == item) return true;
  return false;
}

// Takes `item` out of the list; false when it was not a member.
inline bool list_unlink(void** head, void* item) {
  if (item == nullptr) return false;
  if (*head == item) {
    *head = list_next(item);
    return true;
  }
  for (void* p = *head; p != nullptr; p = list_next(p)) {
    if (list_next(p) == item) {
      list_set_next(p, list_next(item));
      return true;
    }
  }
  return false;
}
