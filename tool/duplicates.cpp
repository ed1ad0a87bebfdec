#include "tool/duplicates.h"

#include <cstring>

namespace {

// The byte a character of a text adds to its key, or 0 for none.
constexpr unsigned char key_byte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 0x80 && c <= 0xA5)) return c;
  return 0;
}

// key_byte of every byte, for the hash's loop.
struct KeyBytes {
  unsigned char of[256];
  constexpr KeyBytes() : of() {
    for (int c = 0; c < 256; ++c) of[c] = key_byte(static_cast<unsigned char>(c));
  }
};
constexpr KeyBytes kKeyBytes;

constexpr uint64_t kMul1 = 0x9e3779b185ebca87ull;
constexpr uint64_t kMul2 = 0xc2b2ae3d27d4eb4full;

uint64_t rotate_left(uint64_t x, int n) {
  return (x << n) | (x >> (64 - n));
}

// One word of eight key bytes into the running hash.
uint64_t mix(uint64_t hash, uint64_t word) {
  return rotate_left(hash + word * kMul2, 31) * kMul1;
}

}  // namespace

std::string duplicate_key(const std::string& text) {
  std::string key;
  for (unsigned char c : text)
    if (unsigned char k = key_byte(c)) key.push_back(char(k));
  return key;
}

namespace {

// Characters filtered at a time: their key bytes go into a buffer on the
// stack behind the ones left over from before, always written and kept
// only by moving on, so that the loop has no branch that depends on the
// text.
constexpr size_t kChunk = 256;

uint64_t word_at(const unsigned char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

// Mixes in the whole words of `bytes` (count key bytes, the pending ones
// first) and keeps the rest pending.
void DuplicateHash::mix_words(const unsigned char* bytes, size_t count) {
  size_t whole = count - count % 8;
  for (size_t at = 0; at < whole; at += 8) hash_ = mix(hash_, word_at(bytes + at));
  std::memcpy(pending_, bytes + whole, count - whole);
}

void DuplicateHash::add(std::string_view text) {
  unsigned char buffer[8 + kChunk];
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t left = text.size(); left > 0;) {
    size_t n = length_ % 8, start = n, take = left < kChunk ? left : kChunk;
    std::memcpy(buffer, pending_, n);
    for (size_t i = 0; i < take; ++i) {
      unsigned char k = kKeyBytes.of[at[i]];
      buffer[n] = k;
      n += k != 0;
    }
    length_ += n - start;
    mix_words(buffer, n);
    at += take;
    left -= take;
  }
}

void DuplicateHash::add(const char* text) {
  unsigned char buffer[8 + kChunk];
  const auto* at = reinterpret_cast<const unsigned char*>(text);
  for (bool more = true; more;) {
    size_t n = length_ % 8, start = n, i = 0;
    std::memcpy(buffer, pending_, n);
    for (; i < kChunk && at[i] != 0; ++i) {
      unsigned char k = kKeyBytes.of[at[i]];
      buffer[n] = k;
      n += k != 0;
    }
    more = i == kChunk;
    length_ += n - start;
    mix_words(buffer, n);
    at += i;
  }
}

uint64_t DuplicateHash::value() const {
  if (length_ == 0) return 0;
  // The bytes left over (the rest of their word zeros, which no key byte
  // is), then the length; then every bit of the hash is spread over the
  // others.
  unsigned char last[8] = {};
  std::memcpy(last, pending_, length_ % 8);
  uint64_t h = mix(mix(hash_, word_at(last)), length_);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h == 0 ? 1 : h;
}

std::string question_text(const std::string lines[5]) {
  std::string text;
  for (int i = 0; i < 5; ++i) {
    if (lines[i].empty()) continue;
    if (!text.empty()) text += ' ';
    text += lines[i];
  }
  return text;
}
