// The header of an index file, page 0 (its layout is in format.h): the
// header image's reading, writing and check word, and the first and later
// transfers of page 0.
#include "db/btree/tree.h"

// The stored check word lies just past the range, so the result is the same before and after it is
// written. With page_size 1024, one leaf as page 1 and height 1, five words hold 1 and the result
// is 0x0401.
uint16_t header_check_word(const unsigned char* pg) {
  uint16_t w = 0;
  for (int off = 0; off < kHeaderCheckWordAt; off += 2) w ^= get16(pg + off);
  return w;
}

void header_write(const SharedIndexFile* sf, unsigned char* pg) {
  put16(pg + kHeaderPageSizeAt, sf->page_size);
  put32(pg + kHeaderRootPageAt, sf->root_page);
  put32(pg + kHeaderLastPageAt, sf->last_page);
  put32(pg + kHeaderFirstLeafAt, sf->first_leaf);
  put32(pg + kHeaderLastLeafAt, sf->last_leaf);
  put32(pg + kHeaderFreeListAt, sf->free_list);
  put16(pg + kHeaderHeightAt, sf->height);
  // Comes last because the sum is taken over the bytes just written to the page.
  put16(pg + kHeaderCheckWordAt, header_check_word(pg));
}

// The page size is not taken from the page: sf->page_size must be set before the call, as the
// range check uses it. After a failure sf keeps the values read.
int header_read(SharedIndexFile* sf, const unsigned char* pg) {
  sf->root_page = get32(pg + kHeaderRootPageAt);
  sf->last_page = get32(pg + kHeaderLastPageAt);
  sf->first_leaf = get32(pg + kHeaderFirstLeafAt);
  sf->last_leaf = get32(pg + kHeaderLastLeafAt);
  sf->free_list = get32(pg + kHeaderFreeListAt);
  sf->height = get16(pg + kHeaderHeightAt);
  uint32_t last = sf->last_page;
  // The 64-bit sum keeps last_page 0xFFFFFFFF from wrapping to 0. The file may end at 4 GiB
  // exactly: with 1024-byte pages, last_page 4194303 passes and 4194304 fails. Root, first leaf
  // and last leaf must be zero together or not at all.
  if (uint64_t(last + 1ull) * sf->page_size > 0x100000000ull || sf->root_page > last ||
      sf->first_leaf > last || sf->last_leaf > last || sf->free_list > last ||
      (sf->root_page == 0) != (sf->first_leaf == 0) || (sf->root_page == 0) != (sf->last_leaf == 0))
    return bt_fail(kErrDamaged, kSiteReadHeader);
  return 1;
}

HeaderImage header_image(const SharedIndexFile* sf) {
  return *sf;
}

// The page size takes no part in the comparison.
bool header_equal(const HeaderImage& a, const HeaderImage& b) {
  return a.root_page == b.root_page && a.last_page == b.last_page && a.first_leaf == b.first_leaf &&
         a.last_leaf == b.last_leaf && a.free_list == b.free_list && a.height == b.height;
}

int header_create(SharedIndexFile* sf) {
  PinnedPage pg(sf->file, bt_page_new(sf->file, 0));
  if (!pg) return bt_fail(kErrPageNew, kSiteCreateHeader);
  header_write(sf, pg);
  if (pg.put_write(kSiteCreateHeader) < 0) return -1;
  sf->disk_pages = 1;
  sf->disk = header_image(sf);
  return 1;
}

int header_load(SharedIndexFile* sf) {
  PinnedPage pg(sf->file, bt_page_get(sf->file, 0));
  if (!pg) return bt_fail(kErrPageGet, kSiteReadHeader);
  // Checked before header_read, so a page with a wrong check word leaves the fields of sf
  // untouched.
  bool good = get16(pg + kHeaderCheckWordAt) == header_check_word(pg);
  int header = good ? header_read(sf, pg) : bt_fail(kErrCheckWord, kSiteReadHeader);
  pg.reset();  // a failed put is not reported: the header was read
  if (header < 0) return -1;
  sf->disk = header_image(sf);
  return 1;
}

// Only the header bytes of the fetched page are replaced. sf->disk changes after the write
// succeeds, so a failed flush leaves the earlier image there.
int header_flush(SharedIndexFile* sf) {
  PinnedPage pg(sf->file, bt_page_get(sf->file, 0));
  if (!pg) return bt_fail(kErrPageGet, kSiteWriteHeader);
  header_write(sf, pg);
  if (pg.put_write(kSiteWriteHeader) < 0) return -1;
  sf->disk = header_image(sf);
  return 1;
}
