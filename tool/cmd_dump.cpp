/*
 * Writes a table's records, in the order of one index, as rows of the chosen format. Field names
 * and values both pass through output_text, so raw affects the column names as well as the data.
 */
#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/formats.h"

int run_dump(const std::string& name, const std::string& index_name, DataFormat format, bool raw,
             Streams io) {
  TableFiles files;
  if (!named_files(name, &files, io)) return 2;
  Table* table = open_table(files, false, io);
  if (table == nullptr) return 2;
  // Without a name the records come in the order of "Physical Index".
  std::string wanted = index_name.empty() ? "Physical Index" : index_name;
  TableIndex* index = tbl_index(table, wanted.c_str());
  if (index == nullptr) {
    std::string list;
    for (const char* const* n = tbl_index_names(table); n && *n; ++n)
      list += std::string(list.empty() ? "" : ", ") + *n;
    std::fprintf(io.err, "trivia-db: %s: no index %s (its indexes: %s)\n", name.c_str(),
                 wanted.c_str(), list.c_str());
    tbl_close(table);
    return 2;
  }
  std::vector<std::string> fields = field_names(table);
  std::vector<std::string> columns;
  for (const std::string& f : fields) columns.push_back(output_text(f, raw));
  RecordWriter writer(io.out, format, columns);
  int status = 0;
  int r = each_record(table, index, fields.size(), [&](std::vector<std::string>& values) {
    for (std::string& v : values) v = output_text(v, raw);
    writer.row(values);
  });
  writer.finish();
  // Rows go to the writer as they are read, so a failure midway cannot take back the earlier ones;
  // the message and status 1 mark the output as partial.
  if (r == kTblFailed) {
    std::fprintf(io.err, "trivia-db: %s: reading %s failed (%s); the output is incomplete\n",
                 name.c_str(), wanted.c_str(), table_error_text(tbl_error).c_str());
    status = 1;
  }
  tbl_close(table);
  return status;
}
