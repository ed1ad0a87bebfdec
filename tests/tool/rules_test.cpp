// The tool's parsing and conversion rules, case by case: UTF-8 to code
// page 437 and back, HTML character references, CSV quoting and reading,
// wrapping a question onto the five lines, difficulty names and numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/formats.h"
#include "tool/questions.h"
#include "tool/text.h"
#include "tool/text_decoding.h"

namespace {

// Every byte a text may hold comes back from its UTF-8; the glyphs of the
// control bytes (1-31, 127) are shown but never taken in.
TEST(CodePage, EveryStoredByteSurvivesTheRoundTrip) {
  // Code 0 is left out, since U+0000 is refused on the way in, as the embedded zero byte in
  // TextsInAndOut shows.
  for (int c = 1; c < 256; ++c) {
    std::string stored(1, char(c));
    std::string back;
    size_t column = 0;
    std::string why;
    // For these codes the two conversions are not each other's inverse: 0x1B goes out as the left
    // arrow U+2190, and that arrow is refused when it comes back.
    bool control = c < 0x20 || c == 0x7F;
    ASSERT_EQ(utf8_to_cp437(cp437_to_utf8(stored), &back, &column, &why), !control)
        << c << " " << why;
    if (control) {
      EXPECT_NE(why.find("control byte"), std::string::npos) << c << " " << why;
    } else {
      EXPECT_EQ(back, stored) << c;
    }
  }
}

// Columns count from 1 and name the first character that cannot be taken: in ab and a curly quote
// it is 3.
TEST(CodePage, TextsInAndOut) {
  struct Case {
    std::string utf8;
    bool ok;
    std::string stored;  // when ok
    size_t column;       // when not
    // A part of the message, searched for and not compared whole; empty where the text is
    // accepted, as it is not looked at then.
    std::string why;
  };
  // The malformed bytes would have a value if decoded carelessly: C0 AF a slash, ED A0 80 the
  // surrogate U+D800. The text with a zero byte gives its length, 3, because a string made from
  // the bare literal would end after the a.
  const std::vector<Case> cases = {
      {"plain ASCII", true, "plain ASCII", 0, ""},
      {"caf\xC3\xA9 \xC3\xBC", true, "caf\x82 \x81", 0, ""},
      {"\xE2\x94\x80\xE2\x95\x90", true, "\xC4\xCD", 0, ""},  // box lines
      {"a\xE2\x98\xBA", false, "", 2, "control byte 0x01"},   // the smiley of code 1
      {"\xE2\x80\xA2", false, "", 1, "control byte 0x07"},    // the bullet, BEL
      {"\xE2\x86\x90", false, "", 1, "control byte 0x1B"},    // the left arrow, ESC
      {"ab\xE2\x80\x9C", false, "", 3, "U+201C"},             // a curly quote
      {"tab\there", false, "", 4, "U+0009"},
      {"x\xFFy", false, "", 2, "invalid UTF-8"},
      {"\xC3", false, "", 1, "invalid UTF-8"},          // cut short
      {"\xC0\xAF", false, "", 1, "invalid UTF-8"},      // overlong
      {"\xED\xA0\x80", false, "", 1, "invalid UTF-8"},  // a surrogate
      {std::string("a\0b", 3), false, "", 2, "U+0000"},
      {"\xF0\x9F\x98\x80", false, "", 1, "U+1F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string stored;
    size_t column = 0;
    std::string why;
    EXPECT_EQ(utf8_to_cp437(c.utf8, &stored, &column, &why), c.ok);
    if (c.ok) {
      EXPECT_EQ(stored, c.stored);
    } else {
      EXPECT_EQ(column, c.column);
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

// A comma, a quote, a line break or a space at either end brings quotes, and a quote inside is
// doubled. The end spaces are quoted although parse_input keeps them unquoted too, as the next
// test shows.
TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"RED         ", "\"RED         \""},
      {" lead", "\" lead\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(csv_field(in), out) << in;
}

// Rows end in CR LF here while the break inside the quotes is a bare LF: the first must leave no
// CR on the last value, the second must stay in the value.
TEST(Csv, ReadsWhatItWritesAndKeepsSpaces) {
  std::string text = "a,b,c\r\n\"x, y\",\"say \"\"hi\"\"\",  padded  \r\n\"two\nlines\",,z\r\n";
  InputTable table;
  InputError error;
  ASSERT_TRUE(parse_input(text, DataFormat::kCsv, &table, &error)) << error.what;
  ASSERT_EQ(table.columns, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].values, (std::vector<std::string>{"x, y", "say \"hi\"", "  padded  "}));
  EXPECT_EQ(table.rows[0].line, 2u);
  EXPECT_EQ(table.rows[1].values, (std::vector<std::string>{"two\nlines", "", "z"}));
  EXPECT_EQ(table.rows[1].line, 3u);
}

// In turn: an open quote, reported where it opened and not at the end of the text; more values
// than columns; a quote inside an unquoted value; a column named twice, found in the header; and
// an empty text, which has no line to name and gives 0.
TEST(Csv, RefusalsNameTheirLine) {
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"a,b\n1,2\n\"open,3\n4,5\n", 3},  // the quote opened on line 3 never closes
      {"a,b\n1,2,3\n", 2},
      {"a,b\n1,x\"y\n", 2},
      {"a,a\n1,2\n", 1},
      {"", 0},
  };
  for (const auto& [text, line] : cases) {
    SCOPED_TRACE(text);
    InputTable table;
    InputError error;
    EXPECT_FALSE(parse_input(text, DataFormat::kCsv, &table, &error));
    EXPECT_EQ(error.line, line) << error.what;
  }
}

TEST(Json, ShapesAndLines) {
  InputTable table;
  InputError error;
  ASSERT_TRUE(parse_input("[\n {\"a\": \"1\"},\n {\"b\": 2, \"a\": null}\n]", DataFormat::kJson,
                          &table, &error));
  // Columns stand in the order in which they first appear over all objects, so b before a in the
  // second object changes nothing.
  ASSERT_EQ(table.columns, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[1].line, 3u);
  // A null counts as no value given; the number in the other column is kept as its text.
  EXPECT_FALSE(table.rows[1].present[0]);
  EXPECT_EQ(table.rows[1].values[1], "2");
  EXPECT_FALSE(parse_input("[{\"a\": true}]", DataFormat::kJson, &table, &error));
  EXPECT_NE(error.what.find("not a text or a number"), std::string::npos);
  EXPECT_FALSE(parse_input("[1]", DataFormat::kJson, &table, &error));
  EXPECT_FALSE(parse_input("\"text\"", DataFormat::kJson, &table, &error));
  ASSERT_TRUE(
      parse_input("{\"a\": \"1\"}\n\n{\"a\": \"2\"}\n", DataFormat::kJsonl, &table, &error));
  EXPECT_EQ(table.rows[1].line, 3u);
  EXPECT_FALSE(parse_input("{\"a\": \"1\"}\n{\"a\": \n", DataFormat::kJsonl, &table, &error));
  // An object left open is reported on its own line, even with a line break after it.
  EXPECT_EQ(error.line, 2u);
}

// A line takes 60 characters, the space between words included: 58 letters, a space and z make 60
// and stay together, while 59 letters would make 61, so z moves down. Five full lines are
// accepted; one more letter as a sixth word is not.
TEST(Questions, WrapOntoFiveLinesAtWordBoundaries) {
  std::string sixty(60, 'x');
  struct Case {
    std::string text;
    bool fits;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"A short question?", true, {"A short question?", "", "", "", ""}},
      {"  spaces   collapse  between words ",
       true,
       {"spaces collapse between words", "", "", "", ""}},
      {sixty + " next", true, {sixty, "next", "", "", ""}},
      {std::string(59, 'y') + " z", true, {std::string(59, 'y'), "z", "", "", ""}},
      {std::string(58, 'y') + " z", true, {std::string(58, 'y') + " z", "", "", "", ""}},
      {sixty + "x", false, {}},  // one word longer than a line
      {sixty + " " + sixty + " " + sixty + " " + sixty + " " + sixty,
       true,
       {sixty, sixty, sixty, sixty, sixty}},
      {sixty + " " + sixty + " " + sixty + " " + sixty + " " + sixty + " x", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string lines[5];
    ASSERT_EQ(wrap_question(c.text, lines), c.fits);
    if (c.fits) {
      // All five are compared, since lines the text does not reach must be empty. The expected
      // list is empty for a text that does not fit, so it may be indexed only here.
      for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[i], c.lines[size_t(i)]) << i;
    }
  }
}

// Level 1 is the hardest, and 0 means no level. Case and outer spaces do not matter, but the rest
// must match whole: 01 and easier give 0.
TEST(Questions, DifficultyNamesAndNumbers) {
  const std::vector<std::pair<std::string, int>> levels = {
      {"1", 1}, {"2", 2}, {"3", 3}, {"hard", 1},   {"Medium", 2}, {" EASY ", 3},
      {"0", 0}, {"4", 0}, {"", 0},  {"easier", 0}, {"01", 0},
  };
  for (const auto& [text, level] : levels) EXPECT_EQ(difficulty_level(text), level) << text;
  // Here -1 marks a text to be refused. The limit passed below is 8 digits, leading zeros
  // included: 00000007 is read as 7, nine digits are refused, and forty nines must be refused
  // without overflowing the int32_t.
  const std::vector<std::pair<std::string, int32_t>> numbers = {
      {"1", 1},        {" 42 ", 42},      {"89999999", 89999999},
      {"00000007", 7}, {"", -1},          {"-3", -1},
      {"1.5", -1},     {"123456789", -1}, {std::string(40, '9'), -1},
  };
  for (const auto& [text, value] : numbers) {
    int32_t got = -1;
    bool ok = read_small_number(text, 8, &got);
    EXPECT_EQ(ok, value >= 0) << text;
    if (ok) {
      EXPECT_EQ(got, value) << text;
    }
  }
}

}  // namespace

namespace {

// Unlike utf8_to_cp437, which refuses a curly quote, this conversion puts a near equivalent in its
// place, and the result may be longer or shorter than the input: an ellipsis becomes three dots, a
// soft hyphen nothing.
TEST(TypedText, ImportedTextIsTakenAsTheEditorTakesItTyped) {
  struct Case {
    std::string utf8;
    bool ok;
    std::string stored;  // when ok
    size_t column;       // when not
    std::string why;
  };
  // A combining mark joins the letter before it when the code page has the composed letter;
  // otherwise it is dropped, as after the space in the ab case.
  const std::vector<Case> cases = {
      {"\xE2\x80\x9CHamlet\xE2\x80\x9D \xE2\x80\x93 1603\xE2\x80\xA6", true, "\"Hamlet\" - 1603...",
       0, ""},
      {"S\xC3\x83O PAULO", true, "SAO PAULO", 0, ""},  // a letter the code page lacks
      {"Cafe\xCC\x81", true, "Caf\x82", 0, ""},        // e and a combining acute
      {"a\xCC\x81\xCC\xA3", true, "\xA0", 0, ""},      // a second mark that makes nothing
      {"Galileo\xC2\xA0", true, "Galileo ", 0, ""},    // no-break space: a space
      {"Thor\xC2\xADpe\xE2\x80\x8E\xE2\x80\x8B", true, "Thorpe", 0, ""},  // marks that show nothing
      {"3\xC2\xB2", true, "3\xFD", 0, ""},
      {"tab\there", false, "", 4, "control character U+0009"},
      {"x\xC2\x85y", false, "", 2, "control character U+0085"},
      {"a \xE2\x98\x83", false, "", 3, "character U+2603 has no code page 437 code"},
      {"\xFF", false, "", 1, "invalid UTF-8"},
      // Plain ASCII is taken a run at a time: the mark after a run, and
      // the columns counted through runs and composed letters.
      {"abcde\xCC\x81", true, "abcd\x82", 0, ""},
      {"ab \xCC\x81x", true, "ab x", 0, ""},
      {"\xC3\xA9t\xC3\xA9 ok", true, "\x82t\x82 ok", 0, ""},
      {"abcdefgh\tij", false, "", 9, "control character U+0009"},
      {"abc~\x7F", false, "", 5, "control character U+007F"},
      {"ab e\xCC\x81 x\xFF", false, "", 8, "invalid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string stored;
    size_t column = 0;
    std::string why;
    EXPECT_EQ(typed_text_to_cp437(c.utf8, &stored, &column, &why), c.ok) << why;
    if (c.ok) {
      EXPECT_EQ(stored, c.stored);
    } else {
      // Columns count the characters of the input, not its bytes or the stored ones: in the last
      // case a, b, space, e, accent, space and x come before the bad byte, which makes it 8,
      // though e and accant are stored as one.
      EXPECT_EQ(column, c.column);
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

// The values of a file are decoded only when they hold what the encoding
// decodes; the result is decode_text's either way.
TEST(TextDecoding, ValuesWithoutReferencesOrEscapesAreTheirOwnText) {
  // Each text goes through every encoding, so one that is plain to the first is a reference, an
  // escape or malformed to another.
  const std::string texts[] = {"plain text",       "a &amp; b",   "&",
                               "50%25 off",        "caf%C3%A9",   "%",
                               "aGVsbG8gdGhlcmU=", "not base64!", ""};
  for (TextEncoding encoding :
       {TextEncoding::kPlain, TextEncoding::kHtml, TextEncoding::kUrl, TextEncoding::kBase64}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(text_encoding_name(encoding)) + ": " + text);
      // The view owns no characters, so the buffer it may point into has to live until the
      // comparison.
      std::string whole, buffer;
      std::string_view view;
      bool ok = decode_text(encoding, text, &whole);
      // Both ways must also agree on what they refuse; the text is compared only when it was
      // accepted.
      ASSERT_EQ(decode_text_view(encoding, text, &buffer, &view), ok);
      if (ok) {
        EXPECT_EQ(view, whole);
      }
    }
  }
}

}  // namespace
