// When two questions are the same question: their texts compared with
// letter case, spaces and punctuation left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text a question is compared by, from its code page 437 bytes: its
// letters and digits only, ASCII letters in lower case, the accented
// letters (128-165) kept as they are. Empty for a text without any, which
// is no one's duplicate.
std::string duplicate_key(const std::string& text);

// The five lines of a question as one text (the lines joined by spaces).
std::string question_text(const std::string lines[5]);

// The duplicate key of a text kept as a 64-bit hash, fed piece by piece:
// the pieces' keys joined give the hash of the whole text's key. The key's
// bytes are packed eight to a word and each word is mixed in at once, so
// that where one piece ends and the next begins makes no difference. Equal
// keys give equal hashes; two different keys the same one with a chance of
// about one in 2^64, so that a bulk import remembers 8 bytes of each
// question instead of its text. 0 for an empty key (no one's duplicate).
class DuplicateHash {
 public:
  void add(std::string_view text);
  void add(const char* text);  // up to its NUL
  uint64_t value() const;

 private:
  void mix_words(const unsigned char* bytes, size_t count);
  uint64_t hash_ = 0x27d4eb2f165667c5ull;
  uint64_t length_ = 0;            // key bytes so far
  unsigned char pending_[8] = {};  // the last length_ % 8 of them first, not mixed in yet
};
