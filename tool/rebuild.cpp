/*
 * Carries a table through the steps that come before and after its files are rebuilt.
 * start_rebuild opens the table for writing, scans both files from disk, refuses when the records
 * cannot all be read, and settles the index definitions; on success the table stays open and
 * closing it falls to the caller. make_work_dir then gives the new files a place, and
 * take_new_files hands them to the table still held in the Rebuild.
 */
#include "tool/rebuild.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "db/table/db_format.h"
#include "door/schema.h"
#include "tool/command_support.h"

namespace {

// The index definitions to rebuild: the old index file's directory when
// it can be read, else the editor's schema of a known table.
bool rebuild_definitions(const TableFiles& files, const IdxScan& idx,
                         std::vector<DirectoryIndex>* defs, std::string* source) {
  // The directory on disk comes first because it also serves a table whose name matches none of
  // the four schemas below.
  if (idx.opened && idx.physical_entry) {
    *defs = idx.indexes;
    *source = "the old index file's directory";
    return true;
  }
  const TableSchema* schemas[] = {&userfile_schema, &config_schema, &question_schema,
                                  &advanced_schema};
  std::string base = files.db_file.substr(0, files.db_file.size() - 3);
  for (const TableSchema* s : schemas) {
    if (strcasecmp(s->name, base.c_str()) != 0) continue;
    // Ids are counted from 1 in the order the schema lists its indexes, so reordering that list
    // would renumber them. A null name ends the indexes, a null pointer the key fields of one.
    int32_t id = 1;
    defs->clear();
    for (const IndexSchema* i = s->indexes; i->name; ++i) {
      DirectoryIndex d;
      d.name = i->name;
      d.id = id++;
      for (const char* const* f = i->key_fields; *f; ++f) d.key_fields.emplace_back(*f);
      defs->push_back(d);
    }
    *source = "the editor's schema of " + std::string(s->name);
    return true;
  }
  return false;
}

// The .DB scan must have walked every block: the records are the truth
// only when all of them can be read.
bool records_readable(const TableFiles& files, const DbScan& db, Streams io) {
  bool whole = db.read && !db.fields.empty();
  uint64_t end = db.first_record;
  // A block takes its size word plus that word's magnitude, whichever sign it has: at address 100,
  // words of 20 and -20 both end at 120 + kDbWordSize. Only the last block's end survives the
  // loop, so the blocks must be in file order. Without blocks, the file has to end at
  // first_record.
  for (const DbBlock& b : db.blocks)
    end = b.address + kDbWordSize + uint64_t(b.word > 0 ? b.word : -int32_t(b.word));
  if (whole && end != db.file_size) whole = false;
  if (!whole) {
    std::fprintf(io.err,
                 "trivia-db: %s: the records cannot all be read; nothing was changed. Problems:\n",
                 files.db_file.c_str());
    for (const FileProblem& p : db.problems)
      std::fprintf(io.err, "  %s, %s: %s\n", file_name(files, p.file).c_str(),
                   place_text(p.place).c_str(), p.text.c_str());
  }
  return whole;
}

}  // namespace

namespace {

// make_work_dir and remove_stale_work_dirs must agree on this prefix, or leftovers would not be
// found. The closing dash keeps FOO from matching a directory of FOOD.
std::string work_dir_prefix(const TableFiles& files) {
  return ".trivia-db-" + files.db_file.substr(0, files.db_file.size() - 3) + "-";
}

std::string table_dir(const TableFiles& files) {
  return files.db_path.substr(0, files.db_path.find_last_of('/') + 1);
}

// Work directories a killed rebuild of this table left: no other rebuild
// of it runs while the table is held.
void remove_stale_work_dirs(const TableFiles& files) {
  std::error_code ec;
  std::string prefix = work_dir_prefix(files);
  // Paths are gathered before anything is deleted, since it is unspecified whether a directory
  // iterator notices changes made while it runs.
  std::vector<std::filesystem::path> stale;
  for (const auto& entry : std::filesystem::directory_iterator(table_dir(files), ec))
    if (entry.path().filename().string().starts_with(prefix)) stale.push_back(entry.path());
  // remove_all takes a link away without following it.
  for (const auto& dir : stale) std::filesystem::remove_all(dir, ec);
}

}  // namespace

std::string make_work_dir(const TableFiles& files) {
  std::string tmpl = table_dir(files) + work_dir_prefix(files) + "XXXXXX";
  // mkdtemp writes the chosen letters over the X's in place, so it needs a writable,
  // null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : "";
}

void remove_dir(const std::string& dir) {
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

bool take_new_files(const Rebuild& rebuild, const std::string& db_made, const std::string& idx_made,
                    Streams io) {
  // A null .DB path stands for keeping the records file; the index path is passed in either case.
  // Neither outcome closes the table.
  if (tbl_replace_files(rebuild.table, db_made.empty() ? nullptr : db_made.c_str(),
                        idx_made.c_str()) == kTblDone)
    return true;
  std::fprintf(io.err, "trivia-db: %s: %s; %s\n", rebuild.files.name.c_str(),
               table_error_text(tbl_error).c_str(), outcome_text(tbl_error, "changed"));
  return false;
}

int start_rebuild(const std::string& name, const std::string& no_definitions, Streams io,
                  Rebuild* rebuild) {
  if (!named_files(name, &rebuild->files, io)) return 2;
  const TableFiles& files = rebuild->files;
  rebuild->table = open_table(files, true, io);
  if (rebuild->table == nullptr) return 2;
  remove_stale_work_dirs(files);
  rebuild->db = scan_db(files.db_path);
  // scan_idx works from the finished DbScan, so the .DB file has to be scanned first.
  rebuild->idx = scan_idx(files.db_path, files.idx_path, rebuild->db);
  if (!records_readable(files, rebuild->db, io)) {
    // From here on a failing return must close the table; the two returns above have none open.
    tbl_close(rebuild->table);
    return 1;
  }
  if (!rebuild_definitions(files, rebuild->idx, &rebuild->defs, &rebuild->source)) {
    std::fprintf(io.err, "trivia-db: %s: %s; nothing was changed\n", name.c_str(),
                 no_definitions.c_str());
    tbl_close(rebuild->table);
    return 1;
  }
  return 0;
}
