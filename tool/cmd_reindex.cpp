#include <unistd.h>

#include "db/btree/btree.h"
#include "db/table/table_internal.h"
#include "db/table/table_keys.h"
#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/progress.h"
#include "tool/rebuild.h"

int run_reindex(const std::string& name, Streams io) {
  Rebuild rebuild;
  int status = start_rebuild(name,
                             "the index file's directory cannot be read and " + name +
                                 " is not one of the editor's tables: no index definitions",
                             io, &rebuild);
  if (status != 0) return status;
  const TableFiles& files = rebuild.files;
  Table* table = rebuild.table;
  const DbScan& db = rebuild.db;
  const IdxScan& idx = rebuild.idx;
  std::vector<IndexDefinition>& defs = rebuild.defs;
  const std::string& source = rebuild.source;
  for (IndexDefinition& d : defs) {
    d.key_positions.clear();
    for (const std::string& f : d.key_fields) {
      int pos = field_position(db.fields, f);
      if (pos < 0) {
        std::fprintf(io.err, "trivia-db: %s: index %s names the field %s, which %s lacks\n",
                     name.c_str(), d.name.c_str(), f.c_str(), files.db_file.c_str());
        tbl_close(table);
        return 1;
      }
      d.key_positions.push_back(pos);
    }
  }
  uint16_t page_size = idx.opened ? idx.page_size : 512;
  std::string work = make_work_dir(files);
  std::string made = work + "/" + files.idx_file;
  bool ok = !work.empty();
  IndexFile* tree = ok ? bt_create(made.c_str(), bt_compare_nocase, page_size) : nullptr;
  IndexFile* free_map = tree ? bt_open(made.c_str(), bt_compare_bytes) : nullptr;
  ok = free_map != nullptr && bt_begin(tree) == kBtOk;
  auto insert = [&](IndexFile* f, const void* key, uint16_t length, int32_t record, bool dups) {
    if (!ok) return;
    if (bt_insert(f, key, length, record, dups ? 1 : 0) != kBtOk) ok = false;
  };
  // The directory: "Physical Index" and each index with its key fields,
  // built as the table layer builds them.
  std::vector<unsigned char> entry(UINT16_MAX);
  uint16_t entry_length = 0;
  auto insert_directory = [&](const char* index_name, const char* const* fields, int32_t id) {
    if (build_directory_key(index_name, fields, entry.data(), int(entry.size()), &entry_length) !=
        kTblOk)
      ok = false;
    insert(tree, entry.data(), entry_length, id, false);
  };
  insert_directory(kPhysicalIndexName, nullptr, 0);
  for (const IndexDefinition& d : defs) {
    std::vector<const char*> fields;
    for (const std::string& f : d.key_fields) fields.push_back(f.c_str());
    fields.push_back(nullptr);
    insert_directory(d.name.c_str(), fields.data(), d.id);
  }
  Progress progress(io.err, "reindexing", db.blocks.size());
  size_t done = 0;
  for (const DbBlock& b : db.blocks) {
    if (b.word > 0) {
      for (const IndexDefinition& d : defs) {
        std::string key = data_key(d, b.values);
        if (key.size() > size_t(max_key_length(page_size))) {
          std::fprintf(io.err,
                       "trivia-db: %s: the record at offset %u has a key too long for index %s\n",
                       name.c_str(), b.address, d.name.c_str());
          ok = false;
        }
        insert(tree, key.data(), uint16_t(key.size()), int32_t(b.address), true);
      }
    } else {
      int size = -int(b.word);
      unsigned char size_key[kFreeSizeKeyLength], address_key[kFreeAddressKeyLength];
      free_size_key(size, size_key);
      free_address_key(int32_t(b.address), address_key);
      insert(free_map, size_key, kFreeSizeKeyLength, int32_t(b.address), true);
      insert(free_map, address_key, kFreeAddressKeyLength, size, false);
    }
    progress.step(++done);
  }
  if (ok && bt_commit(tree) != kBtOk) ok = false;
  if (!ok && tree) bt_rollback(tree);
  if (free_map && bt_close(free_map) != kBtOk) ok = false;
  if (tree && bt_close(tree) != kBtOk) ok = false;
  if (!ok) {
    std::fprintf(io.err,
                 "trivia-db: %s: building the new index file failed (engine error kind %d); "
                 "nothing was changed\n",
                 name.c_str(), bt_error_kind);
    tbl_close(table);
    remove_dir(work);
    return 1;
  }
  // The new file is complete: it takes the old one's place while the
  // table is still held, then the backup goes.
  std::string target = idx_target(files);
  ok = replace_file(made, target, io);
  tbl_close(table);
  remove_dir(work);
  if (!ok) return 1;
  unlink((target + ".BAK").c_str());
  std::fprintf(io.err,
               "trivia-db: %s: index file rebuilt from %u records and %u free blocks, "
               "%zu indexes from %s\n",
               name.c_str(), db.records, db.free_blocks, defs.size(), source.c_str());
  return 0;
}
