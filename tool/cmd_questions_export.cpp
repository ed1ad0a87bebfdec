/*
 * Exports a question bank to io.out in the chosen format, handing each record to the writer as the
 * index walk reaches it instead of collecting them first.
 */
#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/formats.h"
#include "tool/questions.h"

int run_questions_export(const std::string& bank_name, DataFormat format, bool raw, Streams io) {
  Bank bank;
  if (!named_bank(bank_name, &bank, io)) return 2;
  std::string name = bank_table(bank);
  Table* table = open_bank_for_reading(bank, io);
  if (table == nullptr) return 2;
  TableIndex* index = tbl_index(table, "Number");
  if (index == nullptr) index = tbl_index(table, "Physical Index");
  std::vector<std::string> fields = field_names(table);
  RecordWriter writer(io.out, format, export_columns(bank));
  int r = each_record(table, index, fields.size(), [&](const std::vector<std::string>& values) {
    std::vector<std::string> row = export_row(bank, fields, values);
    for (std::string& v : row) v = output_text(v, raw);
    writer.row(row);
  });
  // Reached after a failed walk too, so the writer still ends its output; the message and status 1
  // then tell the caller that rows are lacking.
  writer.finish();
  int status = 0;
  if (r == kTblFailed) {
    std::fprintf(io.err, "trivia-db: %s: reading failed (%s); the output is incomplete\n",
                 name.c_str(), table_error_text(tbl_error).c_str());
    status = 1;
  }
  tbl_close(table);
  return status;
}
