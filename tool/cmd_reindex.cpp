#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "db/btree/btree.h"
#include "db/table/table.h"
#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/progress.h"
#include "tool/rebuild.h"

namespace {

// Finds each index's key fields among the record's fields. False, said on
// err, when an index names a field the .DB file lacks.
bool place_key_fields(const std::string& name, const Rebuild& rebuild,
                      std::vector<DirectoryIndex>* defs, Streams io) {
  for (DirectoryIndex& d : *defs) {
    d.key_positions.clear();
    for (const std::string& f : d.key_fields) {
      int pos = field_position(rebuild.db.fields, f);
      if (pos < 0) {
        std::fprintf(io.err, "trivia-db: %s: index %s names the field %s, which %s lacks\n",
                     name.c_str(), d.name.c_str(), f.c_str(), rebuild.files.db_file.c_str());
        return false;
      }
      d.key_positions.push_back(pos);
    }
  }
  return true;
}

// A new index file being filled inside one engine transaction: the tree
// and the free-space map opened on the same file. `ok` turns false at the
// first failed step, and later steps do nothing.
struct NewIndexFile {
  IndexFile* tree = nullptr;
  IndexFile* free_map = nullptr;
  bool ok = false;
  int error = 0;  // the system's reason of the first failure, when there was one

  void insert(IndexFile* f, const void* key, uint16_t length, int32_t record, bool dups) {
    if (!ok) return;
    errno = 0;
    if (bt_insert(f, key, length, record, dups ? 1 : 0) != kBtOk) failed();
  }
  // The step just made failed: errno, when set, says why.
  void failed() {
    if (ok) error = errno;
    ok = false;
  }
};

// The directory: "Physical Index" and each index with its key fields,
// built as the table layer builds them.
void insert_directory(NewIndexFile* out, const std::vector<DirectoryIndex>& defs) {
  std::vector<unsigned char> entry(UINT16_MAX);
  uint16_t entry_length = 0;
  auto insert_entry = [&](const char* index_name, const char* const* fields, int32_t id) {
    if (build_directory_key(index_name, fields, entry.data(), int(entry.size()), &entry_length) !=
        kTblDone)
      out->ok = false;
    out->insert(out->tree, entry.data(), entry_length, id, false);
  };
  insert_entry(kPhysicalIndexName, nullptr, 0);
  for (const DirectoryIndex& d : defs) {
    std::vector<const char*> fields;
    for (const std::string& f : d.key_fields) fields.push_back(f.c_str());
    fields.push_back(nullptr);
    insert_entry(d.name.c_str(), fields.data(), d.id);
  }
}

// Every block of the .DB file: a data key of each index for a record, a
// free-size and a free-address key for a free block.
void insert_blocks(NewIndexFile* out, const std::string& name, const DbScan& db,
                   const std::vector<DirectoryIndex>& defs, uint16_t page_size, Streams io) {
  Progress progress(io.err, "reindexing", db.blocks.size());
  size_t done = 0;
  for (const DbBlock& b : db.blocks) {
    if (b.word > 0) {
      for (const DirectoryIndex& d : defs) {
        std::string key = data_key(d, b.values);
        if (key.size() > size_t(max_key_length(page_size))) {
          std::fprintf(io.err,
                       "trivia-db: %s: the record at offset %u has a key too long for index %s\n",
                       name.c_str(), b.address, d.name.c_str());
          out->ok = false;
        }
        out->insert(out->tree, key.data(), uint16_t(key.size()), int32_t(b.address), true);
      }
    } else {
      int size = -int(b.word);
      unsigned char size_key[kFreeSizeKeyLength], address_key[kFreeAddressKeyLength];
      free_size_key(size, size_key);
      free_address_key(int32_t(b.address), address_key);
      out->insert(out->free_map, size_key, kFreeSizeKeyLength, int32_t(b.address), true);
      out->insert(out->free_map, address_key, kFreeAddressKeyLength, size, false);
    }
    progress.step(++done);
  }
}

// Builds the whole new index file at path `made` ("": no place for it).
// False, said on err, when any step failed.
bool build_index_file(const std::string& name, const std::string& made, const Rebuild& rebuild,
                      const std::vector<DirectoryIndex>& defs, Streams io) {
  uint16_t page_size = rebuild.idx.opened ? rebuild.idx.page_size : 512;
  NewIndexFile out;
  out.ok = true;
  errno = 0;
  out.tree = made.empty() ? nullptr : bt_create(made.c_str(), bt_compare_nocase, page_size);
  out.free_map = out.tree ? bt_open(made.c_str(), bt_compare_bytes) : nullptr;
  if (out.free_map == nullptr || bt_begin(out.tree) != kBtOk) out.failed();
  insert_directory(&out, defs);
  insert_blocks(&out, name, rebuild.db, defs, page_size, io);
  errno = 0;
  if (out.ok && bt_commit(out.tree) != kBtOk) out.failed();
  int kind = bt_error_kind;
  if (!out.ok && out.tree) bt_rollback(out.tree);
  if (out.free_map && bt_close(out.free_map) != kBtOk) out.failed();
  if (out.tree && bt_close(out.tree) != kBtOk) out.failed();
  if (!out.ok) {
    std::string why = "engine error kind " + std::to_string(kind ? kind : bt_error_kind);
    if (out.error) why = rebuild.files.idx_file + ": " + std::strerror(out.error) + ", " + why;
    std::fprintf(io.err, "trivia-db: %s: building the new index file failed (%s); %s\n",
                 name.c_str(), why.c_str(), "nothing was changed");
  }
  return out.ok;
}

}  // namespace

int run_reindex(const std::string& name, Streams io) {
  Rebuild rebuild;
  int status = start_rebuild(name,
                             "the index file's directory cannot be read and " + name +
                                 " is not one of the editor's tables: no index definitions",
                             io, &rebuild);
  if (status != 0) return status;
  const TableFiles& files = rebuild.files;
  std::vector<DirectoryIndex>& defs = rebuild.defs;
  if (!place_key_fields(name, rebuild, &defs, io)) {
    tbl_close(rebuild.table);
    return 1;
  }
  std::string work = make_work_dir(files);
  std::string made = work.empty() ? "" : work + "/" + files.idx_file;
  if (!build_index_file(name, made, rebuild, defs, io)) {
    tbl_close(rebuild.table);
    remove_dir(work);
    return 1;
  }
  // The new file is complete: the table's index file takes its content
  // while the table is still held.
  bool ok = take_new_files(rebuild, "", made, io);
  tbl_close(rebuild.table);
  remove_dir(work);
  if (!ok) return 1;
  std::fprintf(io.err,
               "trivia-db: %s: index file rebuilt from %u records and %u free blocks, "
               "%zu indexes from %s\n",
               name.c_str(), rebuild.db.records, rebuild.db.free_blocks, defs.size(),
               rebuild.source.c_str());
  return 0;
}
