// Intrusive singly linked lists: records whose first member is `next`.
#pragma once

// Puts item at the front of the list.
template <class T>
void list_push(T** head, T* item) {
  item->next = *head;
  *head = item;
}

// True when item is a member of the list.
template <class T>
bool list_contains(const T* head, const T* item) {
  if (!item) return false;
  for (const T* member = head; member; member = member->next) {
    if (member == item) return true;
  }
  return false;
}

// Takes item out of the list; false when it was not in it.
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
