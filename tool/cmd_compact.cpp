/*
 * Rewrites a table into a fresh pair of files without its unused blocks, then puts that content
 * into the table's own files. start_rebuild supplies the open table and the scans of both files.
 * The new table is filled in a work directory within one transaction, and take_new_files runs only
 * after its commit and close succeeded. Once the rebuild has started, each way out closes the old
 * table and removes the work directory.
 */
#include <unistd.h>

#include <algorithm>

#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/progress.h"
#include "tool/rebuild.h"

int run_compact(const std::string& name, Streams io) {
  Rebuild rebuild;
  int status = start_rebuild(name, "no index definitions can be had", io, &rebuild);
  if (status != 0) return status;
  const TableFiles& files = rebuild.files;
  Table* table = rebuild.table;
  const DbScan& db = rebuild.db;
  const IdxScan& idx = rebuild.idx;
  std::vector<DirectoryIndex>& defs = rebuild.defs;
  // Created in id order, the indexes get the same ids when the old ones
  // were 1, 2, 3 ...
  std::sort(defs.begin(), defs.end(),
            [](const DirectoryIndex& a, const DirectoryIndex& b) { return a.id < b.id; });
  // Measured now, because the files have their new content by the time the report is printed.
  uint64_t before = file_bytes(files.db_path) + file_bytes(files.idx_path);
  std::string work = make_work_dir(files);
  // Cuts the three characters of the extension: "TRIVIA.DB" becomes "TRIVIA".
  std::string base = files.db_file.substr(0, files.db_file.size() - 3);
  std::string made = work + "/" + base;
  std::vector<const char*> field_ptrs;
  for (const std::string& f : db.fields) field_ptrs.push_back(f.c_str());
  field_ptrs.push_back(nullptr);
  Table* fresh = work.empty()
                     ? nullptr
                     : tbl_create(made.c_str(), idx.opened ? idx.page_size : 0, field_ptrs.data());
  bool ok = fresh != nullptr && tbl_begin(fresh) == kTblDone;
  // Defined while the new table is still empty, the indexes are in place when the first record is
  // added.
  for (const DirectoryIndex& d : defs) {
    std::vector<const char*> keys;
    for (const std::string& f : d.key_fields) keys.push_back(f.c_str());
    keys.push_back(nullptr);
    if (ok && tbl_create_index(fresh, d.name.c_str(), keys.data()) != kTblDone) ok = false;
  }
  Progress progress(io.err, "compacting", db.records);
  size_t done = 0;
  for (const DbBlock& b : db.blocks) {
    if (!ok) break;
    // Only a block with a positive word is copied as a record; passing over the others is what
    // saves space.
    if (b.word <= 0) continue;
    std::vector<const char*> values;
    for (const std::string& v : b.values) values.push_back(v.c_str());
    values.push_back(nullptr);
    if (tbl_add(fresh, nullptr, values.data()) != kTblDone) ok = false;
    progress.step(++done);
  }
  if (ok && tbl_commit(fresh) != kTblDone) ok = false;
  // Taken before the rollback and the close below, which may set tbl_error anew.
  std::string why = ok ? "" : table_error_text(tbl_error);
  if (fresh && !ok) tbl_rollback(fresh);
  if (fresh && tbl_close(fresh) != kTblDone) ok = false;
  if (!ok) {
    std::fprintf(io.err, "trivia-db: %s: writing the new files failed (%s); nothing was changed\n",
                 name.c_str(), why.c_str());
    tbl_close(table);
    remove_dir(work);
    return 1;
  }
  TableFiles made_files;
  table_files(made, &made_files);
  // Both new files are complete: the table's own take their content in
  // one transaction while the table is still held.
  ok = take_new_files(rebuild, made_files.db_path, made_files.idx_path, io);
  tbl_close(table);
  remove_dir(work);
  if (!ok) return 1;
  std::string target = idx_target(files);
  uint64_t after = file_bytes(files.db_path) + file_bytes(target);
  std::fprintf(
      io.err, "trivia-db: %s: %llu bytes before, %llu bytes after (%u records, %zu indexes)\n",
      name.c_str(), (unsigned long long)before, (unsigned long long)after, db.records, defs.size());
  return 0;
}
