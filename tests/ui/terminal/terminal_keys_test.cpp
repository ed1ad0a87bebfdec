// Terminal bytes to PC key codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/terminal/term_keys.h"

namespace {

// Decodes all of `bytes` the way the backend does once no more come: keys
// that are still incomplete are decided as final.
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

struct KeyCase {
  const char* bytes;
  std::vector<uint16_t> keys;
};

TEST(TerminalKeys, DecodesTheKeysTheControlsCompare) {
  const KeyCase cases[] = {
      // Typed characters carry the US keyboard's scan code.
      {"a", {0x1E61}},
      {"A", {0x1E41}},
      {" ", {0x3920}},
      {"1", {0x0231}},
      {"?", {0x353F}},
      {"\r", {0x1C0D}},
      {"\t", {0x0F09}},
      {"\x7f", {0x0E08}},
      {"\x08", {0x0E08}},
      {"\x1b", {0x011B}},
      {"\x01", {0x1E01}},
      // Cursor keys in both the normal and the application forms.
      {"\x1b[A", {0x4800}},
      {"\x1b[B", {0x5000}},
      {"\x1b[C", {0x4D00}},
      {"\x1b[D", {0x4B00}},
      {"\x1bOA", {0x4800}},
      {"\x1bOD", {0x4B00}},
      {"\x1b[H", {0x4700}},
      {"\x1b[F", {0x4F00}},
      {"\x1bOH", {0x4700}},
      {"\x1b[1~", {0x4700}},
      {"\x1b[4~", {0x4F00}},
      {"\x1b[7~", {0x4700}},
      {"\x1b[8~", {0x4F00}},
      {"\x1b[5~", {0x4900}},
      {"\x1b[6~", {0x5100}},
      {"\x1b[2~", {0x5200}},
      {"\x1b[3~", {0x5300}},
      {"\x1b[Z", {0x0F00}},
      {"\x1bOM", {0xE00D}},
      // Function keys: xterm, the VT220 forms and the Linux console.
      {"\x1bOP", {0x3B00}},
      {"\x1bOS", {0x3E00}},
      {"\x1b[11~", {0x3B00}},
      {"\x1b[15~", {0x3F00}},
      {"\x1b[17~", {0x4000}},
      {"\x1b[21~", {0x4400}},
      {"\x1b[[A", {0x3B00}},
      {"\x1b[[E", {0x3F00}},
      // With Ctrl, Shift and Alt.
      {"\x1b[1;5D", {0x7300}},
      {"\x1b[1;5C", {0x7400}},
      {"\x1b[1;5H", {0x7700}},
      {"\x1b[1;5F", {0x7500}},
      {"\x1b[5;5~", {0x8400}},
      {"\x1b[1;2P", {0x5400}},
      {"\x1b[1;3P", {0x6800}},
      {"\x1b[21;5~", {0x6700}},
      {"\x1b[1;2A", {0x4800}},
      // Alt with a letter or digit: Esc and the key.
      {"\x1b"
       "a",
       {0x1E00}},
      {"\x1b"
       "A",
       {0x1E00}},
      {"\x1b"
       "e",
       {0x1200}},
      {"\x1b"
       "n",
       {0x3100}},
      {"\x1b"
       "1",
       {0x7800}},
      {"\x1b"
       "2",
       {0x7900}},
      {"\x1b"
       "0",
       {0x8100}},
      {"\x1bO", {0x1800}},
      {"\x1b[", {0x1A00}},
      // Non-ASCII characters that code page 437 holds, with scan code 0.
      {"\xc3\xa9", {0x0082}},
      {"\xc3\xb1", {0x00A4}},
      {"\xc3\x91", {0x00A5}},
      {"\xc2\xbf", {0x00A8}},
      {"\xe2\x96\x91", {0x00B0}},
      // Several keys in one read.
      {"\x1b[A\x1b[B", {0x4800, 0x5000}},
      {"\x1b\x1b", {0x011B, 0x011B}},
      {"\x1b\xc3\xa9", {0x011B, 0x0082}},
      {"ab", {0x1E61, 0x3062}},
      {"\x1bOAx", {0x4800, 0x2D78}},
      // Sequences that are no key are swallowed whole.
      {"\x1b[<0;10;5M", {}},
      {"\x1b[I", {}},
      {"\x1b[200~", {}},
      {"\xe2\x82\xac", {}},  // the euro sign: not in the code page
      {"\xff", {}},
      {"\xc3(", {0x0A28}},
  };
  for (const KeyCase& c : cases) {
    std::vector<uint16_t> keys = decode_all(c.bytes);
    EXPECT_EQ(keys, c.keys) << "bytes: " << ::testing::PrintToString(std::string(c.bytes));
  }
}

TEST(TerminalKeys, WaitsForTheRestOfAnUnfinishedSequence) {
  const char* const prefixes[] = {"\x1b",   "\x1b[",  "\x1b[1;5", "\x1bO",
                                  "\x1bO5", "\x1b[[", "\xc3",     "\xe2\x96"};
  for (const char* prefix : prefixes) {
    uint16_t key = 0xDEAD;
    int len = static_cast<int>(std::string(prefix).size());
    EXPECT_EQ(term_decode_key(reinterpret_cast<const uint8_t*>(prefix), len, false, &key), 0)
        << ::testing::PrintToString(std::string(prefix));
    EXPECT_EQ(key, 0xDEAD);
  }
}

TEST(TerminalKeys, AltCodesOfTheAccentMap) {
  // The keys the text field turns into accented characters.
  const struct {
    char ch;
    uint16_t key;
  } cases[] = {{'a', 0x1E00}, {'e', 0x1200}, {'i', 0x1700}, {'o', 0x1800}, {'u', 0x1600},
               {'n', 0x3100}, {'m', 0x3200}, {'v', 0x2F00}, {'b', 0x3000}, {'1', 0x7800},
               {'2', 0x7900}, {'=', 0x8300}, {'-', 0x8200}, {'\r', 0x1C00}};
  for (const auto& c : cases) EXPECT_EQ(term_alt_key(static_cast<uint8_t>(c.ch)), c.key) << c.ch;
  EXPECT_EQ(term_alt_key(0x1B), 0);
}

// Key sequences of rxvt and of older xterms, and SS3 sequences of keys the
// PC keyboard lacks: none of them may type stray characters into a field.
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
