// The header of an index file, page 0:
//
//   offset 0   u16  page size
//          2   u32  root page (0: empty tree)
//          6   u32  last page number in use
//         10   u32  first leaf of the leaf chain
//         14   u32  last leaf of the leaf chain
//         18   u32  head of the free-page list (0: none)
//         22   u16  height of the tree
//         24   u16  check word: XOR of the twelve 16-bit words before it
//
// All integers little-endian; the rest of page 0 is not used.
#include "db/btree/tree.h"

uint16_t header_check_word(const unsigned char* pg) {
  uint16_t w = 0;
  for (int off = 0; off < 24; off += 2) w ^= get16(pg + off);
  return w;
}

void header_write(const SharedIndexFile* sf, unsigned char* pg) {
  put16(pg + 0, sf->page_size);
  put32(pg + 2, sf->root_page);
  put32(pg + 6, sf->last_page);
  put32(pg + 10, sf->first_leaf);
  put32(pg + 14, sf->last_leaf);
  put32(pg + 18, sf->free_list);
  put16(pg + 22, sf->height);
  put16(pg + 24, header_check_word(pg));
}

int header_read(SharedIndexFile* sf, const unsigned char* pg) {
  sf->root_page = get32(pg + 2);
  sf->last_page = get32(pg + 6);
  sf->first_leaf = get32(pg + 10);
  sf->last_leaf = get32(pg + 14);
  sf->free_list = get32(pg + 18);
  sf->height = get16(pg + 22);
  uint32_t last = sf->last_page;
  if (uint64_t(last + 1ull) * sf->page_size > 0x100000000ull || sf->root_page > last ||
      sf->first_leaf > last || sf->last_leaf > last || sf->free_list > last ||
      (sf->root_page == 0) != (sf->first_leaf == 0) || (sf->root_page == 0) != (sf->last_leaf == 0))
    return bt_fail(kErrDamaged, kSiteReadHeader);
  return 1;
}

HeaderImage header_image(const SharedIndexFile* sf) {
  return {sf->root_page, sf->last_page, sf->first_leaf, sf->last_leaf,
          sf->free_list, sf->height,    sf->disk_pages};
}

bool header_equal(const HeaderImage& a, const HeaderImage& b) {
  return a.root_page == b.root_page && a.last_page == b.last_page && a.first_leaf == b.first_leaf &&
         a.last_leaf == b.last_leaf && a.free_list == b.free_list && a.height == b.height;
}

int header_flush(SharedIndexFile* sf) {
  unsigned char* pg = bt_page_get(sf->file, 0);
  if (!pg) return bt_fail(kErrPageGet, kSiteWriteHeader);
  header_write(sf, pg);
  if (bt_page_put_write(sf->file, pg) < 0) return bt_fail(kErrPageWrite, kSiteWriteHeader);
  sf->disk = header_image(sf);
  return 1;
}
