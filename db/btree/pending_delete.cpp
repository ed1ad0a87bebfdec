// Deletion and replacement are not available yet: both refuse every call.
#include "db/btree/tree.h"

int bt_delete(IndexFile* file, const void*, uint16_t, int32_t) {
  bt_operation = kOpDelete;
  if (bt_validate(file) < 0) return -1;
  return -1;
}

int bt_replace(IndexFile* file, const void*, uint16_t, int32_t, const void*, uint16_t, int32_t,
               int) {
  bt_operation = kOpReplace;
  if (bt_validate(file) < 0) return -1;
  return -1;
}
