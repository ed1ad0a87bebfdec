// The table layer: tables of variable-length text records in a .DB file,
// with named indexes, the index directory and the free-space map kept in
// the one B+-tree of the table's .IDX file.
//
// A record passes in and out as a values array: one NUL-terminated text per
// field in table field order, ended by a null pointer. Results: 1 success,
// -1 failure (details in tbl_error); finds 2 (found) or 3 (positioned on the
// next greater entry); cursor moves -2 and -3 at the ends.
#pragma once

#include <cstdint>

struct Table;
struct TableIndex;
extern int16_t tbl_error;

Table* tbl_create(const char* name, int index_page_size, const char* const* field_names);
Table* tbl_open(const char* name);
int tbl_close(Table* table);
int tbl_create_index(Table* table, const char* index_name, const char* const* key_field_names);
TableIndex* tbl_index(Table* table, const char* index_name);
int tbl_first(Table* table, TableIndex* index);
int tbl_next(Table* table, TableIndex* index);
int tbl_last(Table* table, TableIndex* index);
int tbl_find(Table* table, TableIndex* index, const char* const* key_values);
int tbl_record_size(Table* table, TableIndex* index, uint16_t* size);
int tbl_read(Table* table, TableIndex* index, char** values, char* buffer, int buffer_size);
int tbl_add(Table* table, TableIndex* index, const char* const* values);
int tbl_update(Table* table, TableIndex* index, const char* const* values);
const char* const* tbl_field_names(Table* table);
const char* const* tbl_index_names(Table* table);
const char* const* tbl_key_field_names(Table* table, TableIndex* index);
int tbl_shutdown();
