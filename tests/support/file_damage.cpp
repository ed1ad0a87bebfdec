/*
 * Turns a seed into repeatable random numbers and uses them to corrupt a file image held in
 * memory. The generator's state is the only thing carried from one draw to the next, so adding,
 * dropping or reordering draws changes the damage that a given seed produces. Separate helpers
 * pick boundary values, store them into the image, choose the seeds from the environment, and
 * write or measure files on disk.
 */
#include "tests/support/file_damage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Only the running sum is stored; the mixing works on a copy. Unsigned arithmetic wraps, which the
// algorithm relies on.
uint64_t Rng::next() {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// With n 0 nothing is drawn, so the state stays as it was.
uint32_t Rng::below(uint32_t n) {
  return n ? uint32_t(next() % n) : 0;
}

// The neighbours wrap around: near 0 makes near - 1 come out as 0xFFFFFFFF.
uint32_t extreme32(Rng* rng, uint32_t near) {
  switch (rng->below(10)) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return near;
    case 3:
      return near + 1;
    case 4:
      return near - 1;
    case 5:
      return 0x7FFFFFFFu;
    case 6:
      return 0xFFFFFFFFu;
    case 7:
      return 0x80000000u;
    case 8:
      // Gives 0 to near + 1, so near 5 yields 0 to 6. If near + 2 wraps to 0, below() returns 0.
      return rng->below(near + 2);
    default:
      return uint32_t(rng->next());
  }
}

uint16_t extreme16(Rng* rng, uint16_t near) {
  switch (rng->below(10)) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return near;
    case 3:
      return uint16_t(near + 1);
    case 4:
      return uint16_t(near - 1);
    case 5:
      return 0x7FFF;
    case 6:
      return 0xFFFF;
    case 7:
      return 0x8000;
    case 8:
      // Widened first so that the bound can't wrap: near 0xFFFF gives the bound 0x10001, and a
      // draw of 0x10000 is then cut to 0.
      return uint16_t(rng->below(uint32_t(near) + 2));
    default:
      return uint16_t(rng->next());
  }
}

void image_put16(FileImage* image, size_t at, uint16_t value) {
  // A field that only partly fits is dropped whole, never half written.
  if (at + 2 > image->size()) return;
  (*image)[at] = uint8_t(value);
  (*image)[at + 1] = uint8_t(value >> 8);
}

void image_put32(FileImage* image, size_t at, uint32_t value) {
  if (at + 4 > image->size()) return;
  // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) (*image)[at + size_t(i)] = uint8_t(value >> (8 * i));
}

std::string damage_bytes(FileImage* image, size_t block, Rng* rng) {
  FileImage& b = *image;
  char text[96];
  size_t size = b.size();
  switch (rng->below(7)) {
    case 0: {
      int n = 1 + int(rng->below(8));
      // The mask is 1 to 255, never 0, so each flip changes the byte it hits. Positions are drawn
      // independently and may repeat.
      for (int i = 0; i < n && size > 0; ++i)
        b[rng->below(uint32_t(size))] ^= uint8_t(1 + rng->below(255));
      std::snprintf(text, sizeof text, "%d bytes flipped", n);
      return text;
    }
    case 1: {
      if (size == 0) return "nothing to overwrite";
      size_t at = rng->below(uint32_t(size));
      // Cut off at the end of the image: with size 100, at 90 and a drawn length of 300, 10 bytes
      // are overwritten.
      size_t len = std::min(size - at, size_t(1 + rng->below(uint32_t(block))));
      int kind = int(rng->below(3));
      for (size_t i = 0; i < len; ++i)
        b[at + i] = kind == 0 ? 0 : kind == 1 ? 0xFF : uint8_t(rng->below(256));
      std::snprintf(text, sizeof text, "run of %zu %s bytes at %zu", len,
                    kind == 0   ? "zero"
                    : kind == 1 ? "0xFF"
                                : "junk",
                    at);
      return text;
    }
    case 2: {
      size_t len = rng->below(uint32_t(size + 1));
      // Half of the truncations fall on a block boundary: 1300 bytes with blocks of 512 become
      // 1024.
      if (rng->chance(50) && block > 0) len -= len % block;
      b.resize(len);
      std::snprintf(text, sizeof text, "truncated to %zu bytes", len);
      return text;
    }
    case 3: {
      size_t len = 1 + rng->below(uint32_t(3 * block));
      for (size_t i = 0; i < len; ++i) b.push_back(uint8_t(rng->below(256)));
      std::snprintf(text, sizeof text, "%zu junk bytes appended", len);
      return text;
    }
    case 4:
    case 5: {
      // Counts whole blocks only, so a partial block at the end is neither moved nor overwritten.
      // Block 0 is caught before the division.
      size_t blocks = block ? size / block : 0;
      if (blocks < 2) return "no blocks to move";
      size_t x = rng->below(uint32_t(blocks)), y = rng->below(uint32_t(blocks));
      bool swap = rng->chance(50);
      for (size_t i = 0; i < block; ++i) {
        if (swap)
          std::swap(b[x * block + i], b[y * block + i]);
        else
          b[y * block + i] = b[x * block + i];
      }
      std::snprintf(text, sizeof text, "block %zu %s block %zu", x,
                    swap ? "swapped with" : "copied over", y);
      return text;
    }
    default: {
      if (size == 0) return "nothing to flip";
      size_t at = rng->below(uint32_t(size));
      b[at] = uint8_t(~b[at]);
      std::snprintf(text, sizeof text, "byte %zu inverted", at);
      return text;
    }
  }
}

int damage_seed_count(int normal) {
  const char* text = std::getenv("DAMAGE_SEEDS");
  // atoi gives 0 for text that isn't a number, so unset, non-numeric, zero and negative values all
  // fall back to `normal`.
  int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : normal;
}

int damage_first_seed() {
  const char* text = std::getenv("DAMAGE_FIRST_SEED");
  int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 1;
}

void write_whole_file(const std::string& path, const FileImage& image) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  // Opening with "wb" has already emptied the file, so an empty image leaves a file of zero bytes.
  if (!image.empty()) std::fwrite(image.data(), 1, image.size(), f);
  std::fclose(f);
}

long file_size(const std::string& path) {
  // With an error_code a missing file is reported through `error` rather than thrown, and becomes
  // -1.
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<long>(size);
}
