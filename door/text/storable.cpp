// The bytes a text field may hold.
#include "door/text/storable.h"

size_t cp437_first_unstorable(const std::string& stored) {
  for (size_t i = 0; i < stored.size(); ++i) {
    if (!cp437_storable(static_cast<uint8_t>(stored[i]))) return i;
  }
  return std::string::npos;
}
