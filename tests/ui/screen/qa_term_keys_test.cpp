// Key sequences of rxvt and of older xterms, and SS3 sequences of keys the
// PC keyboard lacks: none of them may type stray characters into a field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/screen/term_keys.h"

namespace {

// Decodes all of `bytes` as the backend does, deciding incomplete keys as
// final once no more bytes come.
std::vector<uint16_t> decode_all(const std::string& bytes) {
  std::vector<uint16_t> keys;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  int len = static_cast<int>(bytes.size());
  int pos = 0;
  while (pos < len) {
    uint16_t key = 0;
    int used = term_decode_key(data + pos, len - pos, false, &key);
    if (used == 0) used = term_decode_key(data + pos, len - pos, true, &key);
    if (used <= 0) {
      ADD_FAILURE() << "no progress at byte " << pos;
      break;
    }
    pos += used;
    if (key != 0) keys.push_back(key);
  }
  return keys;
}

TEST(TerminalKeysOtherTerminals, ModifiedKeysDecodeWhole) {
  const struct {
    const char* bytes;
    std::vector<uint16_t> keys;
  } cases[] = {
      // rxvt: Ctrl with the arrows as Esc O a-d.
      {"\x1bOc", {0x7400}},
      {"\x1bOd", {0x7300}},
      {"\x1bOa", {0x8D00}},
      {"\x1bOb", {0x9100}},
      // rxvt: Shift with the arrows as Esc [ a-d (the PC gives the plain key).
      {"\x1b[c", {0x4D00}},
      {"\x1b[d", {0x4B00}},
      // rxvt: ~ keys end in ^ with Ctrl, $ with Shift, @ with both.
      {"\x1b[7^", {0x7700}},
      {"\x1b[8^", {0x7500}},
      {"\x1b[3$", {0x5300}},
      {"\x1b[3$\r", {0x5300, 0x1C0D}},
      {"\x1b[8@", {0x7500}},
      // Older xterms put the modifier first: Esc [ 5 C.
      {"\x1b[5C", {0x7400}},
      {"\x1b[5D", {0x7300}},
      // SS3 keys the PC lacks are consumed and give nothing.
      {"\x1bOX", {}},
      {"\x1bOXa", {0x1E61}},
      // Still intermediate bytes when a final byte follows: a reply, no key.
      {"\x1b[?1$y", {}},
      {"\x1b[1$ya", {0x1E61}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(decode_all(c.bytes), c.keys);
  }
}

// A lone Esc O at the end of the input is still Alt-O, and Esc [ 3 $ waits
// for more bytes before it is decided.
TEST(TerminalKeysOtherTerminals, IncompleteSequencesWait) {
  uint16_t key = 0xFFFF;
  const uint8_t shift_delete[] = {0x1B, '[', '3', '$'};
  EXPECT_EQ(term_decode_key(shift_delete, 4, false, &key), 0);
  EXPECT_EQ(term_decode_key(shift_delete, 4, true, &key), 4);
  EXPECT_EQ(key, 0x5300);
  EXPECT_EQ(decode_all("\x1bO"), std::vector<uint16_t>{term_alt_key('O')});
}

}  // namespace
