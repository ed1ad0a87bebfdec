// Text from today's terminals: characters code page 437 lacks become their
// plain equivalents (or the bell), and a bracketed paste is told from
// typing, with its line breaks and other controls dropped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ui/screen/platform.h"
#include "ui/terminal/term_keys.h"
#include "ui/terminal/terminal_input.h"

namespace {

// The characters (low bytes) of the keys term_decode_input gives for all
// of `bytes`, and whether any was a character without an equivalent.
std::string decode_all(const std::string& bytes, bool* unknown) {
  std::string out;
  *unknown = false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  int left = static_cast<int>(bytes.size());
  while (left > 0) {
    TermInput input;
    int used = term_decode_input(p, left, true, &input);
    if (used <= 0) break;
    for (int i = 0; i < input.count; ++i) out.push_back(static_cast<char>(input.keys[i] & 0xFF));
    *unknown = *unknown || input.unknown_character;
    p += used;
    left -= used;
  }
  return out;
}

TEST(TypographicCharacters, BecomeTheirPlainEquivalents) {
  const struct {
    const char* typed;
    std::string stored;  // code page 437
    bool bell;
  } cases[] = {
      {"It\u2019s \u2013 \u201Cquoted\u201D", "It's - \"quoted\"", false},
      {"\u2018single\u2019 \u201Edown\u201F", "'single' \"down\"", false},
      {"em\u2014dash minus\u22122 bar\u2015", "em-dash minus-2 bar-", false},
      {"wait\u2026", "wait...", false},
      {"no\u00A0break thin\u2009narrow\u202F", "no break thin narrow ", false},
      {"zero\u200Bwidth\uFEFF", "zerowidth", false},
      {"\u2122 \u00A9 \u20AC5", "TM (C) EUR5", false},
      {"S\u00E3o Jo\u00E3o \u00D5", "Sao Joao O", false},
      {"caf\u00E9 \u00FCber \u00DF \u00B1",
       "caf\x82 \x81"
       "ber \xE1 \xF1",
       false},  // in the code page
      {"\u0142\u017A \u0159\u010D\u011B \u0151\u011F\u015F \u0130\u0111\u0127", "lz rce ogs Idh",
       false},  // letters with marks the code page lacks
      {"\u0133 \u01C6 \u0131 \u01B5 \u1EBD", "ij dz i Z e", false},
      {"e\u0301 E\u0301 a\u0308\u0301 n\u0303", "\x82 \x90 \x84 \xA4", false},  // decomposed
      {"s\u030C A\u0301 \u0301x", "s A x", false},  // marks that make no letter of the set
      {"\u2022 \u2192\u2190 \u266A \u00A7\u00B6 \u2302", "    ", true},  // control-byte glyphs
      {"smile \U0001F600!", "smile !", true},
      {"\u4E2D", "", true},
  };
  for (const auto& c : cases) {
    bool bell = false;
    EXPECT_EQ(decode_all(c.typed, &bell), c.stored) << c.typed;
    EXPECT_EQ(bell, c.bell) << c.typed;
  }
}

class TerminalPaste : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_stdin_ = dup(STDIN_FILENO);
    saved_stdout_ = dup(STDOUT_FILENO);
    ASSERT_EQ(pipe(in_), 0);
    ASSERT_EQ(pipe(out_), 0);
    ASSERT_EQ(dup2(in_[0], STDIN_FILENO), STDIN_FILENO);
    ASSERT_EQ(dup2(out_[1], STDOUT_FILENO), STDOUT_FILENO);
    term_input_reset();
  }
  void TearDown() override {
    dup2(saved_stdin_, STDIN_FILENO);
    dup2(saved_stdout_, STDOUT_FILENO);
    for (int fd : {saved_stdin_, saved_stdout_, in_[0], in_[1], out_[0], out_[1]}) close(fd);
    term_input_reset();
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(in_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Every key waiting, as characters, with P after each pasted one.
  std::string read_all() {
    std::string keys;
    for (;;) {
      platform_note_key_pasted(false);
      uint16_t key = term_input_read_key(50);
      if (key == 0) return keys;
      keys.push_back(static_cast<char>(key & 0xFF));
      if (platform_key_pasted()) keys.push_back('P');
    }
  }
  std::string sent() {
    std::string bytes(64, '\0');
    ssize_t n = read(out_[0], bytes.data(), bytes.size());
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
  }
  int saved_stdin_ = -1, saved_stdout_ = -1;
  int in_[2] = {-1, -1}, out_[2] = {-1, -1};
};

// Inside a paste a line break (CR LF as one) and a Tab are each a space;
// the arrow key, Esc with e (an Alt key) and Delete are dropped with the
// bell; outside it a Tab is a Tab.
TEST_F(TerminalPaste, PastedLineBreaksAreSpacesAndOtherControlsRing) {
  type(
      "a\x1b[200~b\r\nc\td\ne\x1b[A\x1b"
      "e\u2019\x7f\x1b[201~\tf");
  EXPECT_EQ(read_all(), "abP PcP PdP PeP'P\tf");
  EXPECT_EQ(sent(), "\a\a\a");
}

// Without its end marker a paste ends by itself: after the terminal has
// been quiet for a moment, after a bound on its length, and at Ctrl-C,
// which always gets through (here to a form that asks first).
TEST_F(TerminalPaste, APasteWithoutItsEndEndsByItself) {
  type("\x1b[200~ab");
  EXPECT_EQ(read_all(), "aPbP");
  type("c");  // still within the paste's quiet time
  EXPECT_EQ(read_all(), "cP");
  usleep(400 * 1000);
  type("\tx");
  EXPECT_EQ(read_all(), "\tx");

  std::string long_paste = "\x1b[200~" + std::string(16384, 'p') + "\tq";
  type(long_paste);
  std::string keys = read_all();
  ASSERT_EQ(keys.size(), 2u * 16384 + 2);
  EXPECT_EQ(keys.substr(keys.size() - 4), "pP\tq");

  platform_set_interrupt_check([] { return true; });
  type("\x1b[200~r\x03s");
  EXPECT_EQ(read_all(), "rP\x03s");
  platform_set_interrupt_check(nullptr);
}

TEST_F(TerminalPaste, AMarkerInPiecesIsStillAMarker) {
  type("\x1b[20");
  type("0~xy\x1b[2");
  type("01~z");
  EXPECT_EQ(read_all(), "xPyPz");
}

TEST_F(TerminalPaste, ACharacterWithoutEquivalentRingsTheBell) {
  type("\U0001F600a");
  EXPECT_EQ(read_all(), "a");
  EXPECT_EQ(sent(), "\a");
}

}  // namespace
