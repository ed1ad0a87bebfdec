// dbdump: prints a table's fields, then for each of its indexes (the
// built-in "Physical Index" among them, in the order the table layer lists
// them) its key fields and every record in that index's order.
//
//   dbdump NAME [INDEX]
//
// NAME is a table name as the editor uses it ("userfile" opens USERFILE.DB
// and USERFILE.IDX in the current directory). With INDEX only that index's
// order is printed. Each record is one line: its values joined by "|".
// Exit status 0; 1 when the table or the index cannot be opened or an
// index cannot be read to its end; 2 for wrong arguments.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "db/table/table.h"

namespace {

void print_list(const char* const* list) {
  for (int i = 0; list && list[i]; ++i) std::printf("%s%s", i ? "|" : "", list[i]);
  std::printf("\n");
}

// Prints every record of index in its order.
int dump_index(Table* table, TableIndex* index, size_t field_count) {
  std::vector<char*> values(field_count + 1);
  int records = 0;
  int r;
  for (r = tbl_first(table, index); r == 1; r = tbl_next(table, index)) {
    uint16_t size = 0;
    if (tbl_record_size(table, index, &size) != 1) return -1;
    std::vector<char> buffer(size + 1u);
    if (tbl_read(table, index, values.data(), buffer.data(), static_cast<int>(buffer.size())) !=
        1) {
      return -1;
    }
    for (size_t i = 0; i < field_count; ++i) {
      std::printf("%s%s", i ? "|" : "", values[i] ? values[i] : "");
    }
    std::printf("\n");
    ++records;
  }
  return r == -1 ? -1 : records;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: dbdump NAME [INDEX]\n");
    return 2;
  }
  Table* table = tbl_open(argv[1]);
  if (!table) {
    std::fprintf(stderr, "dbdump: cannot open %s (error %d)\n", argv[1], tbl_error);
    return 1;
  }
  const char* const* fields = tbl_field_names(table);
  size_t field_count = 0;
  while (fields[field_count]) ++field_count;
  std::printf("fields: ");
  print_list(fields);

  // Copy the index names: the layer's list is only valid until its next call.
  std::vector<std::string> names;
  for (const char* const* name = tbl_index_names(table); name && *name; ++name) {
    names.emplace_back(*name);
  }
  int status = 0;
  for (const std::string& name : names) {
    if (argc == 3 && strcasecmp(argv[2], name.c_str()) != 0) continue;
    TableIndex* index = tbl_index(table, name.c_str());
    if (!index) continue;
    std::printf("index %s: ", name.c_str());
    print_list(tbl_key_field_names(table, index));
    int records = dump_index(table, index, field_count);
    if (records < 0) {
      std::fprintf(stderr, "dbdump: reading index %s failed (error %d)\n", name.c_str(), tbl_error);
      status = 1;
    }
    std::printf("end %s: %d records\n", name.c_str(), records < 0 ? 0 : records);
  }
  if (argc == 3 && !tbl_index(table, argv[2])) {
    std::fprintf(stderr, "dbdump: no index %s\n", argv[2]);
    status = 1;
  }
  tbl_close(table);
  return status;
}
