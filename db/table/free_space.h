// Allocation and freeing of space in a table's .DB file through its
// free-space map (the free-size and free-address keys of the .IDX file).
#pragma once

#include <cstdint>

struct Table;

// Finds room for a record of payload length n (1 .. 32767): the front of the
// largest free block when the record fits it (the rest split off as a new
// free block when more than two bytes remain, else the whole block is
// taken), otherwise the end of the records (data_end). kTblDone with
// *address and the *length_word to write; kTblFailed with tbl_error kTblDbIo
// or kTblEngine.
int fs_allocate(Table* table, int n, int32_t* address, int16_t* length_word);

// Frees the block of payload size at address, merging it with free
// neighbours that touch it as long as the merged block fits a length word,
// and records the result in the map. A table without a free-space map only
// marks the block free. kTblDone, or kTblFailed with tbl_error kTblDbIo or
// kTblEngine.
int fs_free(Table* table, int32_t address, int size);
