// Intrusive singly linked lists: records with a member `next`, the pointer
// to the next record; a list is the pointer to its first record. New
// members go to the front. Header-only, for every layer of db/.
#pragma once

// Puts item at the front of the list.
template <class T>
void list_push(T** head, T* item) {
  item->next = *head;
  *head = item;
}

// True when item is a member of the list (a null item never is). Only the
// members are read: item may be any pointer, for instance one a caller
// passes without knowing whether it is still a live record.
template <class T>
bool list_contains(const T* head, const T* item) {
  if (!item) return false;
  for (const T* member = head; member; member = member->next) {
    if (member == item) return true;
  }
  return false;
}

// Takes item out of the list and clears its link; false when it was not
// a member (a null item never is).
template <class T>
bool list_unlink(T** head, T* item) {
  for (T** link = head; *link; link = &(*link)->next) {
    if (*link == item) {
      *link = item->next;
      item->next = nullptr;
      return true;
    }
  }
  return false;
}
