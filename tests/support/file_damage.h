// Seeded damage of data files for the tests that feed damaged files to the
// engine and the table layer: a small deterministic random number
// generator (the same numbers on every platform), the generic mutations of
// a file image, little-endian field writes, and writing and sizing whole
// files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using FileImage = std::vector<unsigned char>;

// splitmix64: deterministic for a given seed.
struct Rng {
  uint64_t state;
  uint64_t next();
  // 0 .. n - 1 (0 when n is 0).
  uint32_t below(uint32_t n);
  bool chance(int percent) { return below(100) < uint32_t(percent); }
};

// One of the values of a 32-bit link or a 16-bit field that damaged files
// are most likely to hold: 0, 1, the extremes, `near` and its neighbours,
// or anything.
uint32_t extreme32(Rng* rng, uint32_t near);
uint16_t extreme16(Rng* rng, uint16_t near);

// Little-endian writes into the image; writes that fall outside it are
// dropped.
void image_put16(FileImage* image, size_t at, uint16_t value);
void image_put32(FileImage* image, size_t at, uint32_t value);

// One generic mutation chosen by rng: bytes flipped, a run of zeros, of
// 0xFF or of junk, a truncation, junk appended, or two blocks of
// `block` bytes swapped or one copied over another. Returns what it did.
std::string damage_bytes(FileImage* image, size_t block, Rng* rng);

// The number of seeds a damage test runs: `normal`, or the value of the
// environment variable DAMAGE_SEEDS when set (for longer runs by hand).
int damage_seed_count(int normal);
// The first seed: 1, or DAMAGE_FIRST_SEED when set (to rerun one case).
int damage_first_seed();

// Replaces the file at path with the image.
void write_whole_file(const std::string& path, const FileImage& image);

// The size of the file at path in bytes, or -1 when it cannot be read
// (no such file).
long file_size(const std::string& path);
