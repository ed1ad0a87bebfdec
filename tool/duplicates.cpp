#include "tool/duplicates.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Writes the key bytes of text[0, n) to out, which has room for n bytes;
// gives their count. Each byte is written and kept only by moving on, so
// that the loop has no branch that depends on the text.
size_t key_bytes_one_by_one(const unsigned char* text, size_t n, unsigned char* out) {
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned char k = kKeyBytes.of[text[i]];
    out[kept] = k;
    kept += k != 0;
  }
  return kept;
}

#if defined(__x86_64__)

// For each set of kept bytes among eight (bit i: byte i), the places of
// the kept ones in order, then 0x80 (a zero from a byte shuffle).
struct KeptPlaces {
  uint64_t of[256];
  constexpr KeptPlaces() : of() {
    for (int mask = 0; mask < 256; ++mask) {
      uint64_t places = 0x8080808080808080ull;
      int at = 0;
      for (int i = 0; i < 8; ++i)
        if (mask & (1 << i)) {
          places &= ~(uint64_t{0xFF} << (8 * at));
          places |= uint64_t(i) << (8 * at++);
        }
      of[mask] = places;
    }
  }
};
constexpr KeptPlaces kKeptPlaces;

// Bytes of v from `low` to low + count - 1 (as unsigned values): 0xFF,
// the others 0.
__attribute__((target("ssse3"))) __m128i in_range(__m128i v, unsigned char low,
                                                  unsigned char count) {
  __m128i from_low = _mm_sub_epi8(v, _mm_set1_epi8(char(low)));
  __m128i flip = _mm_set1_epi8(char(0x80));
  return _mm_cmplt_epi8(_mm_xor_si128(from_low, flip), _mm_set1_epi8(char(count ^ 0x80)));
}

// key_bytes_one_by_one sixteen bytes at a time: the bytes classed and
// folded side by side, the kept ones of each eight moved together by a
// byte shuffle. A store of eight starts no further than the bytes looked
// at so far, so it ends within out[0, n).
__attribute__((target("ssse3,popcnt"))) size_t key_bytes_by_sixteen(const unsigned char* text,
                                                                    size_t n, unsigned char* out) {
  size_t kept = 0, i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    __m128i upper = in_range(v, 'A', 26);
    __m128i keep = _mm_or_si128(_mm_or_si128(upper, in_range(v, 'a', 26)),
                                _mm_or_si128(in_range(v, '0', 10), in_range(v, 0x80, 0x26)));
    __m128i folded = _mm_add_epi8(v, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
    unsigned mask = unsigned(_mm_movemask_epi8(keep));
    __m128i low = _mm_shuffle_epi8(folded, _mm_cvtsi64_si128(int64_t(kKeptPlaces.of[mask & 0xFF])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kept), low);
    kept += unsigned(__builtin_popcount(mask & 0xFF));
    __m128i high = _mm_shuffle_epi8(_mm_srli_si128(folded, 8),
                                    _mm_cvtsi64_si128(int64_t(kKeptPlaces.of[mask >> 8])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kept), high);
    kept += unsigned(__builtin_popcount(mask >> 8));
  }
  return kept + key_bytes_one_by_one(text + i, n - i, out + kept);
}

#endif

using KeyFilter = size_t (*)(const unsigned char* text, size_t n, unsigned char* out);

// The fastest filter this processor runs.
KeyFilter key_filter() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"))
    return key_bytes_by_sixteen;
#endif
  return key_bytes_one_by_one;
}

constexpr uint64_t kMul1 = 0x9e3779b185ebca87ull;
constexpr uint64_t kMul2 = 0xc2b2ae3d27d4eb4full;

uint64_t rotate_left(uint64_t x, int n) {
  return (x << n) | (x >> (64 - n));
}

// One word of eight key bytes into the running hash.
uint64_t mix(uint64_t hash, uint64_t word) {
  return rotate_left(hash + word * kMul2, 31) * kMul1;
}

uint64_t word_at(const unsigned char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Characters filtered at a time, into a buffer on the stack behind the key
// bytes left over from before.
constexpr size_t kChunk = 256;

}  // namespace

std::string duplicate_key(const std::string& text) {
  std::string key;
  for (unsigned char c : text)
    if (unsigned char k = key_byte(c)) key.push_back(char(k));
  return key;
}

// Mixes in the whole words of `bytes` (count key bytes, the pending ones
// first, then at least eight more bytes to read) and keeps the rest
// pending, with what follows them: eight bytes are copied at once.
void DuplicateHash::mix_words(const unsigned char* bytes, size_t count) {
  size_t whole = count - count % 8;
  for (size_t at = 0; at < whole; at += 8) hash_ = mix(hash_, word_at(bytes + at));
  std::memcpy(pending_, bytes + whole, sizeof pending_);
}

void DuplicateHash::add(std::string_view text) {
  static const KeyFilter filter = key_filter();
  unsigned char buffer[8 + kChunk + 8];
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t left = text.size(); left > 0;) {
    size_t pending = length_ % 8, take = left < kChunk ? left : kChunk;
    std::memcpy(buffer, pending_, sizeof pending_);
    size_t kept = filter(at, take, buffer + pending);
    length_ += kept;
    mix_words(buffer, pending + kept);
    at += take;
    left -= take;
  }
}

void DuplicateHash::add(const char* text) {
  if (*text != '\0') add(std::string_view(text));
}

uint64_t DuplicateHash::value() const {
  if (length_ == 0) return 0;
  // The bytes left over (the rest of their word zeros, which no key byte
  // is), then the length; then every bit of the hash is spread over the
  // others.
  uint64_t last = 0;
  for (size_t i = 0; i < length_ % 8; ++i) last |= uint64_t{pending_[i]} << (8 * i);
  uint64_t h = mix(mix(hash_, last), length_);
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
