// Question files of the shapes SysOps have, through the real trivia-db
// program: column layouts (spaced and unknown headers, other names, other
// separators, UTF-16), published sets in each of their encodings with
// their multiple-choice items, text as people write it, duplicates, the
// counts and reasons of a report, dry runs and round trips of raw exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db/table/table.h"
#include "tests/support/data_dir.h"
#include "tests/support/schema_tables.h"
#include "tests/tool/tool_fixture.h"

namespace {

using ImportTest = ToolDirTest;

// Fields of a question record.
constexpr size_t kNumber = 0, kLine1 = 1, kLine2 = 2, kAnswer = 6, kRetries = 13, kHint1 = 14,
                 kDifficulty = 16;

// Reads a whole table in the order of its index "Number", so that stored[0] below is the first
// question by number and not by place in the file. An incomplete read is reported with EXPECT,
// because gtest's ASSERT macros need a function that returns void. The records read so far still
// go back to the caller, which checks their count before it indexes them.
std::vector<std::vector<std::string>> bank(const std::string& table = "question") {
  TableContents contents = read_table(table, "Number");
  EXPECT_TRUE(contents.complete) << contents.failure;
  return contents.records;
}

// Puts a table without records in place of the named bank, with the fields and indexes of its
// schema. A name other than "question" gets the advanced schema. A failed ASSERT here leaves this
// helper and not the test that called it.
void empty_bank(const std::string& table = "question") {
  const TableSchema& schema = table == "question" ? question_schema : advanced_schema;
  ASSERT_TRUE(make_table(table, schema_fields(schema), schema_indexes(schema), {}));
}

// Fills a text with spaces up to the width a hint is compared at: "Category: HISTORY" has 17
// characters, so width 59 adds 42 spaces. The text must not be longer than the width, since the
// unsigned difference would wrap to a huge count and the string constructor would throw.
std::string padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// Counts the lines that begin with a prefix. Where has() tells that a message is there, this tells
// how many messages one row of a file got.
size_t lines_starting(const std::string& text, const std::string& start) {
  size_t n = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // A last line without a line break still counts; its end is the end of the text.
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, start.size(), start) == 0) ++n;
    // After such a last line this gives a position past the end, which ends the loop.
    at = end + 1;
  }
  return n;
}

// Plain substring search, case-sensitive. The checks on messages pass the decisive part of a line
// and add the full output to the failure text.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(ImportTest, AQuizShowCsvWithSpacedHeadersExtraColumnsAndTypographicText) {
  // Headers with spaces after the commas, columns no question has, a
  // no-break space ending an answer, typographic quotes and dashes, a soft
  // hyphen and a direction mark.
  write("show.csv",
        "Show Number, Air Date, Round, Category, Value, Question, Answer\n"
        "4680,2004-12-31,Jeopardy!,HISTORY,$200,\"For the last 8 years of his life, this "
        "astronomer was under house arrest\",Galileo\xC2\xA0\n"
        "4680,2004-12-31,Jeopardy!,ESPN\xE2\x80\x99S TOP 10,$400,\"No. 2: 1912 Olympian "
        "\xE2\x80\x94 \xE2\x80\x9C"
        "football\xE2\x80\x9D star at Carlisle\xE2\x80\xA6\",Jim Thor\xC2\xADpe\xE2\x80\x8E\n");
  // The file has no columns for the retry limit and the difficulty, so the two options supply one
  // value for every row of it.
  ToolRun run = tool(
      {"questions", "import", "standard", "show.csv", "--retries", "3", "--difficulty", "medium"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Category is missing from this list although no question field has that name: its value goes
  // into hint 1, as the checks on kHint1 show.
  EXPECT_TRUE(has(run.err,
                  "show.csv: warning: columns ignored: Show Number, Air Date, Round, "
                  "Value (--map COLUMN=FIELD uses one)"))
      << run.err;
  EXPECT_TRUE(has(run.err, "questions 1-2 added to the standard bank")) << run.err;
  std::vector<std::vector<std::string>> stored = bank();
  // Fatal, because the lines below index the records and would read past the end if a row had been
  // refused.
  ASSERT_EQ(stored.size(), 2u);
  // The no-break space at the end is trimmed like an ordinary one, and the answer is put in
  // capitals.
  EXPECT_EQ(stored[0][kAnswer], "GALILEO");
  EXPECT_EQ(stored[0][kHint1], padded("Category: HISTORY", 59));
  // The long dash becomes a hyphen, the curly quotes straight ones, and the single ellipsis
  // character three dots.
  EXPECT_EQ(stored[1][kLine1], "No. 2: 1912 Olympian - \"football\" star at Carlisle...");
  // The soft hyphen inside the name and the direction mark after it vanish without leaving a
  // space.
  EXPECT_EQ(stored[1][kAnswer], "JIM THORPE");
  EXPECT_EQ(stored[1][kHint1], padded("Category: ESPN'S TOP 10", 59));
  EXPECT_EQ(stored[1][kRetries], "3");
  // The word "medium" is stored as the digit 2. The JSON test below shows the other two: "easy" is
  // 3 and "hard" is 1.
  EXPECT_EQ(stored[1][kDifficulty], "2");

  // References in another file are text unless --html asks for them.
  write("refs.csv",
        "question,answer,retries,difficulty\nWho wrote &quot;Hamlet&quot; &amp; more?,Shakespeare,"
        "3,1\n");
  ASSERT_EQ(tool({"questions", "import", "standard", "refs.csv"}).status, 0);
  // The second import of the same file is not taken for a duplicate, since the decoded text
  // differs from the one stored just before in its letters and not just in punctuation. That is
  // why four records are expected.
  ASSERT_EQ(tool({"questions", "import", "standard", "refs.csv", "--html"}).status, 0);
  stored = bank();
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[2][kLine1], "Who wrote &quot;Hamlet&quot; &amp; more?");
  EXPECT_EQ(stored[3][kLine1], "Who wrote \"Hamlet\" & more?");
}

// The question has two commas in each layout. The comma file must quote it; the others leave it
// bare, so a reader that took the comma for the separator there would cut the question apart.
TEST_F(ImportTest, SeparatorsAreDetectedOrGiven) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> extra;
  };
  const std::vector<Case> cases = {
      {"comma", "question,answer,retries,difficulty\n\"Who, if anyone, won?\",nobody,3,1\n", {}},
      {"semicolon", "question;answer;retries;difficulty\nWho, if anyone, won?;nobody;3;1\n", {}},
      {"tab", "question\tanswer\tretries\tdifficulty\nWho, if anyone, won?\tnobody\t3\t1\n", {}},
      {"given",
       "question|answer|retries|difficulty\nWho, if anyone, won?|nobody|3|1\n",
       {"--delimiter", "|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each layout needs an empty bank. Otherwise its question would be skipped as a duplicate of
    // the previous case's, and the checks below would pass on that older record.
    empty_bank();
    write("in.csv", c.text);
    std::vector<std::string> args = {"questions", "import", "standard", "in.csv"};
    // Extra options go after the file name; for the three detected separators there are none.
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ToolRun run = tool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::vector<std::string>> stored = bank();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][kLine1], "Who, if anyone, won?");
    EXPECT_EQ(stored[0][kAnswer], "NOBODY");
  }
  write("in.csv", "question,answer\nWho?,x\n");
  // Two characters, the quote, a line break and a space are refused as separators. The status is
  // 2, for a wrong command line, where a file whose contents are refused gives 1.
  for (const char* given : {"ab", "\"", "\n", " "}) {
    ToolRun bad = tool({"questions", "import", "standard", "in.csv", "--delimiter", given});
    EXPECT_EQ(bad.status, 2) << given;
    EXPECT_TRUE(has(bad.err, ": give one visible character other than the quote, or tab"))
        << bad.err;
  }
}

TEST_F(ImportTest, AJsonArrayWithOtherNamesIsReadThroughMap) {
  write("set.json", R"([
  {"id": 17, "prompt": "What is the capital of Peru?", "solution": "Lima",
   "tags": ["geography", "south america"], "level": "easy", "verified": true},
  {"id": 18, "prompt": "What is the capital of Chile?", "solution": "Santiago",
   "tags": [], "level": "hard", "verified": false}
])");
  // The map names "Solution" while the key in the file is "solution", so column names match
  // whatever their letter case.
  ToolRun run = tool({"questions", "import", "standard", "set.json", "--map", "prompt=question",
                      "--map", "Solution=answer", "--map", "level=difficulty", "--retries", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Keys left without a field are reported and do not stop the import, even where the value is a
  // list or a boolean.
  EXPECT_TRUE(has(run.err, "columns ignored: id, tags, verified")) << run.err;
  std::vector<std::vector<std::string>> stored = bank();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0][kLine1], "What is the capital of Peru?");
  EXPECT_EQ(stored[0][kAnswer], "LIMA");
  // The digit falls as the question gets harder: "easy" is stored as 3 and "hard" as 1.
  EXPECT_EQ(stored[0][kDifficulty], "3");
  EXPECT_EQ(stored[1][kDifficulty], "1");

  // Each entry holds the options added to the command and a part of the message expected. The
  // third has no options at all: "prompt" is not recognized as a question by itself. The last maps
  // two columns to one field, which is refused rather than letting one of them win.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"--map", "nosuch=question"}, "--map nosuch=question: the file has no column nosuch"},
      {{"--map", "id=colour"}, "--map id=colour: colour is no question field"},
      {{}, "no \"question\" column (--map COLUMN=question names one)"},
      {{"--map", "prompt=question", "--map", "id=question"}, "gives a field another column"},
  };
  for (const auto& [extra, says] : refused) {
    std::vector<std::string> args = {"questions", "import", "standard", "set.json"};
    args.insert(args.end(), extra.begin(), extra.end());
    ToolRun r = tool(args);
    EXPECT_EQ(r.status, 1) << says;
    EXPECT_TRUE(has(r.err, says)) << r.err;
  }
  // Still the two records of the first import, so none of the refused runs wrote a part of the
  // file.
  EXPECT_EQ(bank().size(), 2u);
}

// A published set in its usual encoding: HTML character references.
const char kPublishedSet[] = R"({"response_code": 0, "results": [
  {"type": "multiple", "difficulty": "medium", "category": "Geography",
   "question": "Which of these cities is the capital of S&atilde;o Paulo state?",
   "correct_answer": "S&Atilde;O PAULO",
   "incorrect_answers": ["Rio de Janeiro", "Bras&iacute;lia", "Curitiba"]},
  {"type": "multiple", "difficulty": "hard", "category": "Science &amp; Nature",
   "question": "What is 3&sup2; &micro;m, in <i>square</i> micro&shy;meters&rsquo; terms?",
   "correct_answer": "9", "incorrect_answers": ["6", "3", "27"]},
  {"type": "boolean", "difficulty": "easy",
   "category": "Entertainment: Japanese Anime &amp; Manga &amp; Other Very Long Names",
   "question": "The Sun is a star.", "correct_answer": "True", "incorrect_answers": ["False"]}
]})";

// The numbers in the messages are the lines on which the items start in the JSON text: 2, 6 and 9.
// The first item speaks of "these cities", which makes no sense without its choices; the second
// has markup in its text; the third has a category too long for a hint.
TEST_F(ImportTest, APublishedSetIsDecodedAndItsChoicesWarnedOrWrittenIn) {
  write("set.json", kPublishedSet);
  ToolRun run = tool({"questions", "import", "standard", "set.json", "--retries", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has(run.err,
                  "set.json:2: warning: the question refers to its choices (\"which of "
                  "these\") that are left out; --choices puts them into its text"))
      << run.err;
  // Markup gets a warning but is kept: the stored line below still has its <i> tags, while the
  // character references around them are decoded.
  EXPECT_TRUE(has(run.err, "set.json:6: warning: holds markup")) << run.err;
  // The references are decoded before the length is measured, so "&amp;" counts as one character.
  // The cut falls between two words and drops "Long Names".
  EXPECT_TRUE(has(run.err,
                  "set.json:9: warning: category cut to fit hint 1: \"Category: "
                  "Entertainment: Japanese Anime & Manga & Other Very\""))
      << run.err;
  std::vector<std::vector<std::string>> stored = bank();
  ASSERT_EQ(stored.size(), 3u);
  // The stored character set has no a with tilde, so the plain letter takes its place, in the
  // question as in the answer.
  EXPECT_EQ(stored[0][kLine1], "Which of these cities is the capital of Sao Paulo state?");
  EXPECT_EQ(stored[0][kAnswer], "SAO PAULO");
  EXPECT_EQ(stored[0][kDifficulty], "2");
  // The bytes 0xFD and 0xE6 are the superscript two and the micro sign in code page 437, the set
  // the bank's text is compared in. The soft hyphen is gone and the curly apostrophe is a straight
  // one.
  EXPECT_EQ(stored[1][kLine1], "What is 3\xFD \xE6m, in <i>square</i> micrometers' terms?");
  EXPECT_EQ(stored[1][kHint1], padded("Category: Science & Nature", 59));
  EXPECT_EQ(stored[2][kLine1], "The Sun is a star.");
  EXPECT_EQ(stored[2][kAnswer], "TRUE");

  // With --choices the options go into the text, in an order fixed by it.
  ToolRun choices = tool({"questions", "import", "advanced", "set.json", "--choices"});
  // The advanced bank takes the set without --retries, which the import into the standard bank
  // above was given.
  ASSERT_EQ(choices.status, 0) << choices.err;
  EXPECT_FALSE(has(choices.err, "refers to its choices")) << choices.err;
  std::vector<std::vector<std::string>> adv = bank("advanced");
  ASSERT_EQ(adv.size(), 3u);
  EXPECT_EQ(adv[0][kLine1], "Which of these cities is the capital of Sao Paulo state?");
  std::string options = adv[0][kLine2] + " " + adv[0][3];
  // The accented i has a place in the stored set, as byte 0xA1, and so keeps its accent, unlike
  // the a with tilde above.
  for (const char* o : {"SAO PAULO", "Rio de Janeiro", "Bras\xA1lia", "Curitiba"})
    EXPECT_TRUE(has(options, o)) << options;
  for (const char* letter : {"A) ", "B) ", "C) ", "D) "})
    EXPECT_TRUE(has(options, letter)) << options;
  // The answer stays the text of the right choice; it does not become the letter in front of it.
  EXPECT_EQ(adv[0][kAnswer], "SAO PAULO");
  EXPECT_EQ(adv[2][kLine1], "The Sun is a star.");  // true or false: no choices
  // The same set again: its items with their choices are the bank's own.
  ToolRun again = tool({"questions", "import", "advanced", "set.json", "--choices"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(has(again.err, "set.json:2: warning: the same question as question 1 of the bank"))
      << again.err;
  EXPECT_TRUE(has(again.err, "3 duplicates skipped")) << again.err;
  EXPECT_EQ(bank("advanced"), adv);
  // Building the bank again from nothing must give the very same records, which would fail if the
  // order of the choices changed from run to run.
  empty_bank("advanced");
  ASSERT_EQ(tool({"questions", "import", "advanced", "set.json", "--choices"}).status, 0);
  EXPECT_EQ(bank("advanced"), adv);
}

// The texts of a JSON document each encoded with `encode` (its keys as
// they are).
std::string percent_encode(const std::string& text) {
  std::string out;
  // The bytes are taken as unsigned because isalnum needs a value from 0 to 255 and because a
  // negative char would print as more than two hex digits. The UTF-8 form of a with tilde, 0xC3
  // 0xA3, gives "%C3%A3".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(char(c));
    } else {
      // Room for the percent sign, two digits and the terminating zero.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// Turns each three bytes into a group of 24 bits and that into four digits of 6 bits. A last group
// that is short is filled with zero bits and its missing digits are written as "=". "True" gives
// "VHJ1" for its first three letters and "ZQ==" for the "e".
std::string base64_encode(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to unsigned char must come before the widening: a byte from 0x80 up would otherwise
    // carry its sign into the upper bits and spoil the whole group.
    uint32_t group = uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) group |= uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= uint32_t(static_cast<unsigned char>(bytes[i + 2]));
    // The shift binds tighter than the mask, so this takes the top six bits, and the next lines
    // work down to the lowest.
    out += kDigits[group >> 18 & 63];
    out += kDigits[group >> 12 & 63];
    out += i + 1 < bytes.size() ? kDigits[group >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return out;
}

// Builds a published set of two items with each text passed through the given encoder, while the
// keys and the response code stay plain. The encoded texts go between quotes without JSON
// escaping, which holds because neither encoder puts out a quote or a backslash.
std::string encoded_set(std::string (*encode)(const std::string&)) {
  struct Item {
    std::string type, difficulty, category, question, correct;
    std::vector<std::string> incorrect;
  };
  const std::vector<Item> items = {
      {"multiple",
       "medium",
       "Geography",
       "Which city is the capital of S\xC3\xA3o Paulo state?",
       "S\xC3\x83O PAULO",
       {"Rio de Janeiro", "Curitiba"}},
      {"boolean", "easy", "Science & Nature", "The Sun is a star.", "True", {"False"}},
  };
  std::string doc = "{\"response_code\": 0, \"results\": [";
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    // Each conditional is wrapped in a std::string so that the + signs join strings; two character
    // pointers cannot be added. The separator stands before each item but the first.
    doc += std::string(i ? "," : "") + "{\"type\": \"" + encode(it.type) +
           "\", \"difficulty\": \"" + encode(it.difficulty) + "\", \"category\": \"" +
           encode(it.category) + "\", \"question\": \"" + encode(it.question) +
           "\", \"correct_answer\": \"" + encode(it.correct) + "\", \"incorrect_answers\": [";
    for (size_t k = 0; k < it.incorrect.size(); ++k)
      doc += std::string(k ? ", " : "") + "\"" + encode(it.incorrect[k]) + "\"";
    doc += "]}";
  }
  return doc + "]}";
}

// Both encodings are run once without an option, to be detected, and once with --decode naming
// them. The stored records must be the same in all four cases, accented letters included.
TEST_F(ImportTest, PercentEncodedAndBase64SetsAreDetectedOrNamed) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> extra;
  };
  const std::vector<Case> cases = {
      {"url3986", encoded_set(percent_encode), {}},
      {"base64", encoded_set(base64_encode), {}},
      {"url3986 named", encoded_set(percent_encode), {"--decode", "url"}},
      {"base64 named", encoded_set(base64_encode), {"--decode", "base64"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The four cases hold the same questions, so a bank left over from the case before would turn
    // them into duplicates.
    empty_bank();
    write("set.json", c.text);
    std::vector<std::string> args = {"questions", "import",    "standard",
                                     "set.json",  "--retries", "4"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ToolRun run = tool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::vector<std::string>> stored = bank();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0][kLine1], "Which city is the capital of Sao Paulo state?");
    EXPECT_EQ(stored[0][kAnswer], "SAO PAULO");
    EXPECT_EQ(stored[0][kDifficulty], "2");
    EXPECT_EQ(stored[1][kHint1], padded("Category: Science & Nature", 59));
    EXPECT_EQ(stored[1][kAnswer], "TRUE");
  }
  // Text that is not base64 when it is said to be.
  write("set.json", "[{\"question\": \"Plain text here\", \"answer\": \"x\"}]");
  // A named encoding is binding: text that does not fit it refuses the file with its line and
  // field, where the same text without --decode could be taken as it is.
  ToolRun run = tool({"questions", "import", "advanced", "set.json", "--decode", "base64"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(has(run.err, "set.json:1: question: not base64 text")) << run.err;
}

TEST_F(ImportTest, Utf16FilesAreReadInEitherByteOrder) {
  const std::string csv =
      "question,answer,retries,difficulty\r\nWho ran the caf\xC3\xA9?,Ren\xC3\xA9,3,1\r\n";
  // Makes the UTF-16 form of the text: a byte order mark first, then two bytes for each character,
  // high byte first if `big` is set.
  auto utf16 = [&](bool big) {
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    // The text is ASCII but for two é (U+00E9).
    for (size_t i = 0; i < csv.size(); ++i) {
      unsigned ch = static_cast<unsigned char>(csv[i]);
      // In UTF-8 the letter is the bytes 0xC3 0xA9. After a lead byte 0xC3 the code point is the
      // second byte plus 0x40, here 0xA9 + 0x40 = 0xE9. The increment also consumes that second
      // byte, which would otherwise come out as a character of its own.
      if (ch == 0xC3) ch = 0x40 + static_cast<unsigned char>(csv[++i]);
      char hi = char(ch >> 8), lo = char(ch & 0xFF);
      // The braces build a string of exactly two characters. One of them is a zero byte for each
      // character here, and a construction from a C string would stop at it.
      out += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
  };
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    empty_bank();
    write("in.csv", utf16(big));
    ToolRun run = tool({"questions", "import", "standard", "in.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::vector<std::string>> stored = bank();
    ASSERT_EQ(stored.size(), 1u);
    // Byte 0x82 is the e with acute accent in code page 437.
    EXPECT_EQ(stored[0][kLine1], "Who ran the caf\x82?");
    EXPECT_EQ(stored[0][kAnswer], "REN\x82");  // as the form takes it: ASCII letters in capitals
  }
  // The mark and each character take two bytes, so one byte more makes the size odd. The file is
  // refused as a whole instead of being read up to the stray byte.
  write("in.csv", utf16(false) + "x");
  ToolRun odd = tool({"questions", "import", "standard", "in.csv"});
  EXPECT_EQ(odd.status, 1);
  EXPECT_TRUE(has(odd.err, "in.csv: a UTF-16 file of an odd number of bytes")) << odd.err;
}

TEST_F(ImportTest, FilesWithoutRowsAddNothingAndRefuseNothing) {
  // A published set's answer when it had too few questions: no results.
  const std::pair<const char*, const char*> files[] = {
      {"none.json", "{\"response_code\": 1, \"results\": []}"},
      {"empty.json", "[]"},
      {"empty.jsonl", ""},
      {"header.csv", "question,answer\n"},
  };
  // The bank is not emptied between these files: none of them may add a record, and the check
  // after the loop covers all four.
  for (const auto& [name, text] : files) {
    write(name, text);
    ToolRun run = tool({"questions", "import", "standard", name, "--retries", "2"});
    // EXPECT instead of ASSERT, so that a failure with one file does not keep the others from
    // being tried; the file name in the message tells which one it was.
    EXPECT_EQ(run.status, 0) << name << "\n" << run.err;
    EXPECT_TRUE(has(run.err, "no question added to the standard bank")) << name << "\n" << run.err;
  }
  EXPECT_TRUE(bank().empty());
}

TEST_F(ImportTest, ReportsCountRowsAndGiveEachRowItsOwnReasonsOnly) {
  // 400 letters without a space, far more than the five lines of a question hold.
  const std::string long_question(400, 'w');
  write("in.csv", std::string("number,question,answer,category,retries,difficulty\n"
                              ",What is two and two?,four,,3,1\n"
                              ",What is \xFF?,x,,3,1\n") +
                      ",\"" + long_question + "\",,,3,1\n" + ",What is three and three?,six," +
                      std::string(70, 'c') + ",3,1\n" +
                      "12345678901234567890123,What is four and four?,eight,,3,1\n");
  ToolRun run = tool({"questions", "import", "standard", "in.csv"});
  EXPECT_EQ(run.status, 1);
  // One refused row holds back the good ones too, unless --skip-invalid is given as in the second
  // run below.
  EXPECT_TRUE(has(run.err, "in.csv: 3 of 5 rows refused; nothing was written")) << run.err;
  // An encoding refusal is the only reason of its row; a text too long is
  // not also too short.
  EXPECT_EQ(lines_starting(run.err, "trivia-db: in.csv:3: "), 1u) << run.err;
  // Positions within a text count from 1: "What is " takes eight characters and the bad byte is
  // the ninth.
  EXPECT_TRUE(has(run.err, "in.csv:3: question, character 9: invalid UTF-8")) << run.err;
  // Exactly two reasons: the question is too long and the answer is missing. A third line would
  // mean that one of them was reported twice or set off another check.
  EXPECT_EQ(lines_starting(run.err, "trivia-db: in.csv:4: "), 2u) << run.err;
  EXPECT_TRUE(has(run.err, "in.csv:4: question does not fit the five lines")) << run.err;
  EXPECT_TRUE(has(run.err, "in.csv:4: answer required")) << run.err;
  // A long category refuses nothing.
  EXPECT_TRUE(has(run.err, "in.csv:5: warning: category cut to fit hint 1")) << run.err;
  EXPECT_TRUE(has(run.err, "in.csv:6: number \"12345678901234567890123\" is not a question number"))
      << run.err;
  EXPECT_TRUE(bank().empty());

  // The two good rows are stored now, yet the status stays 1, so that a script can tell that rows
  // were left out.
  run = tool({"questions", "import", "standard", "in.csv", "--skip-invalid"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(has(run.err, "questions 1-2 added to the standard bank; 3 rows refused")) << run.err;
  EXPECT_EQ(bank().size(), 2u);

  write("one.csv", "question,answer,retries,difficulty\nWhy?,x,3,1\n");
  // "Why?" has four characters, one fewer than the first line needs. The message for a single row
  // says "row" and not "rows".
  run = tool({"questions", "import", "standard", "one.csv"});
  EXPECT_TRUE(has(run.err, "one.csv: 1 of 1 row refused")) << run.err;
  write("one.csv", "number,question,answer,retries,difficulty\n1206,A question far on,x,3,1\n");
  run = tool({"questions", "import", "standard", "one.csv"});
  // The number given in the file is kept although the bank ends at 2, and the report writes it
  // with a thousands separator.
  EXPECT_TRUE(has(run.err, "trivia-db: question 1,206 added to the standard bank")) << run.err;
}

TEST_F(ImportTest, ADryRunChecksAndReportsWithoutWriting) {
  std::string csv = "question,answer,retries,difficulty\n";
  // The questions differ in their number alone. That is enough to keep them apart in the search
  // for duplicates, which ignores punctuation but not digits.
  for (int i = 1; i <= 20; ++i)
    csv += "What is the number " + std::to_string(i) + " called?," + std::to_string(i) + ",3,1\n";
  write("in.csv", csv);
  // Taken after the input is written, so that the input itself cannot count as a change. The
  // second part takes it anew for the same reason.
  auto before = snapshot();
  ToolRun run = tool({"questions", "import", "standard", "in.csv", "--dry-run"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has(run.err,
                  "dry run: questions 1-20 would be added to the standard bank; nothing "
                  "was written"))
      << run.err;
  EXPECT_EQ(snapshot(), before);
  write("in.csv", csv + "Why?,x,3,1\n");
  before = snapshot();
  run = tool({"questions", "import", "standard", "in.csv", "--dry-run"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(has(run.err, "in.csv:22: question: the first line needs at least 5 characters"))
      << run.err;
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ImportTest, DuplicatesOfTheBankOrOfEarlierRowsAreSkippedAndListed) {
  write("first.csv",
        "question,answer,retries,difficulty\nWhat is the capital of Peru?,Lima,3,1\n"
        "Who painted the Mona Lisa?,Leonardo,3,1\n");
  ASSERT_EQ(tool({"questions", "import", "standard", "first.csv"}).status, 0);
  // Letter case, spaces and punctuation do not make another question.
  write("again.csv",
        "question,answer,retries,difficulty\n"
        "what is the CAPITAL of peru,Lima,3,1\n"
        "Which ocean is the largest?,Pacific,3,1\n"
        "Which  ocean is the largest ?!,Pacific,3,1\n"
        "Which sea is the saltiest?,Dead Sea,3,1\n");
  ToolRun run = tool({"questions", "import", "standard", "again.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has(run.err,
                  "again.csv:2: warning: the same question as question 1 of the bank: "
                  "skipped (--allow-duplicates stores it)"))
      << run.err;
  EXPECT_TRUE(has(run.err,
                  "again.csv:4: warning: the same question as the question of line 3: "
                  "skipped"))
      << run.err;
  EXPECT_TRUE(has(run.err, "questions 3-4 added to the standard bank; 2 duplicates skipped"))
      << run.err;
  EXPECT_EQ(bank().size(), 4u);

  // With nothing to list, standard output stays empty and the remark goes to standard error, so a
  // program that reads the list gets no stray text.
  ToolRun none = tool({"questions", "duplicates", "standard"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_TRUE(has(none.err, "no question is there twice")) << none.err;

  // All four rows are stored this time, as questions 5 to 8: 5 repeats 1, 6 and 7 repeat 3, and 8
  // repeats 4.
  run = tool({"questions", "import", "standard", "again.csv", "--allow-duplicates"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(bank().size(), 8u);
  ToolRun list = tool({"questions", "duplicates", "standard"});
  EXPECT_EQ(list.status, 0) << list.err;
  // One line for each question held more than once, with its numbers in rising order and the text
  // of the first. Question 2 has no double and does not appear. The groups have 2, 3 and 2
  // members, which makes the 7 records of the summary.
  EXPECT_EQ(list.out,
            "1, 5: What is the capital of Peru?\n"
            "3, 6, 7: Which ocean is the largest?\n"
            "4, 8: Which sea is the saltiest?\n");
  EXPECT_TRUE(has(list.err, "3 questions are there more than once (7 records)")) << list.err;
}

// A bank that holds a question twice names the first of them in the order
// of its index "Number", wherever the records lie in the .DB file: by the
// Number's text (another program's "9" sorts after the stored 10000012,
// its nine digits "100000021" before 10000003), or by what the index
// orders by when it was made on another field.
TEST_F(ImportTest, AQuestionTheBankHoldsTwiceIsNamedByTheFirstInIndexNumber) {
  // Makes a full record from the three values that matter here. The vector gets the schema's
  // number of fields first, so those not set are empty strings.
  auto record = [](const std::string& number, const std::string& line, const std::string& answer) {
    std::vector<std::string> r(schema_fields(question_schema).size());
    r[kNumber] = number;
    r[kLine1] = line;
    r[kAnswer] = answer;
    r[kRetries] = "3";
    r[kDifficulty] = "1";
    return r;
  };
  // The input differs from the stored questions in letter case and punctuation, and its answers
  // match just one record of each pair. The expected names do not follow the answers, so the
  // question text alone decides.
  write("in.csv",
        "question,answer,retries,difficulty\nWhich river is the longest?!,NILE,3,1\n"
        "who wrote hamlet?,SHAKESPEARE,3,1\nWhich metal is the heaviest,OSMIUM,3,1\n");
  struct Case {
    std::vector<IndexSpec> indexes;
    const char* river;
    const char* hamlet;
    const char* metal;
  };
  // A question's number is the stored one less 10000000: 10000004 is question 4, 100000021 is
  // 90000021 and 9 is -9999991. The first case orders by the number as text. The second has an
  // index of the same name on the answer, where "A NILE" comes before "NILE", so the other record
  // of each pair is named.
  const Case cases[] = {
      {schema_indexes(question_schema), "question 4 of the bank", "question 12 of the bank",
       "question 90000021 of the bank"},
      {{{"Number", {"Answer1"}}},
       "question 9 of the bank",
       "question -9999991 of the bank",
       "question 3 of the bank"},
  };
  for (const Case& c : cases) {
    // Each case starts without the table's files, so that the index is the one its case describes.
    // On the first pass they may not exist, which std::filesystem::remove does not treat as an
    // error.
    std::filesystem::remove("QUESTION.DB");
    std::filesystem::remove("QUESTION.IDX");
    ASSERT_TRUE(make_table("question", schema_fields(question_schema), c.indexes,
                           {record("10000009", "Which river is the longest?", "A NILE"),
                            record("10000004", "which river is the LONGEST", "NILE"),
                            record("9", "Who wrote Hamlet?", "A SHAKESPEARE"),
                            record("10000012", "Who wrote  Hamlet", "SHAKESPEARE"),
                            record("100000021", "Which metal is the heaviest?", "OSMIUM"),
                            record("10000003", "which metal is the heaviest", "A OSMIUM")}));
    // A dry run is enough, since the warnings are what is tested.
    ToolRun run = tool({"questions", "import", "standard", "in.csv", "--dry-run"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.err, std::string("in.csv:2: warning: the same question as ") + c.river))
        << run.err;
    EXPECT_TRUE(has(run.err, std::string("in.csv:3: warning: the same question as ") + c.hamlet))
        << run.err;
    EXPECT_TRUE(has(run.err, std::string("in.csv:4: warning: the same question as ") + c.metal))
        << run.err;
  }
}

// A bank whose .DB holds a record block longer than its record (a damaged
// length word that takes in the start of the next record) is read along
// its index as before: every question the index leads to is still found,
// so no duplicate of one is stored.
TEST_F(ImportTest, ABankWithABlockLongerThanItsRecordStillFindsEveryQuestion) {
  // All records get the same answer, and the input below gives another one. A match can therefore
  // come from the question text alone.
  auto record = [](const std::string& number, const std::string& line) {
    std::vector<std::string> r(schema_fields(question_schema).size());
    r[kNumber] = number;
    r[kLine1] = line;
    r[kAnswer] = "ANSWER";
    r[kRetries] = "3";
    r[kDifficulty] = "1";
    return r;
  };
  ASSERT_TRUE(make_table(
      "question", schema_fields(question_schema), schema_indexes(question_schema),
      {record("10000001", "What is the capital of France?"),
       record("10000002", "Who wrote Hamlet?"), record("10000003", "What is two plus two?")}));
  // The second record's length word, just before its Number, made six
  // bytes longer.
  const std::string db = file_text("QUESTION.DB");
  // The number is the first field of a record, so its text marks where the record begins, and the
  // length word is the two bytes before it.
  const size_t word = db.find("10000002");
  ASSERT_NE(word, std::string::npos);
  // Keeps the subtraction below from wrapping around if the text were found at the very start of
  // the file.
  ASSERT_GE(word, 2u);
  // The length word has its low byte first. Both bytes are taken as unsigned so that a high one
  // does not turn negative.
  const unsigned length = uint8_t(db[word - 2]) | uint8_t(db[word - 1]) << 8;
  patch_file("QUESTION.DB", long(word - 2),
             std::string{char((length + 6) & 0xFF), char((length + 6) >> 8)});
  write("in.csv",
        "question,answer,retries,difficulty\nWho wrote Hamlet,yes,3,1\n"
        "What is two plus two,yes,3,1\n");
  ToolRun run = tool({"questions", "import", "standard", "in.csv"});
  EXPECT_TRUE(has(run.err, "in.csv:2: warning: the same question as question 2 of the bank"))
      << run.err;
  EXPECT_TRUE(has(run.err, "in.csv:3: warning: the same question as question 3 of the bank"))
      << run.err;
  EXPECT_EQ(bank().size(), 3u) << run.err;
}

TEST_F(ImportTest, RawExportsAndEmptyDumpsLoadBack) {
  // A hex escape takes in every hex digit after it, so the string is split before "ber": unsplit,
  // the "be" would become part of the escape. The rows hold accented letters and signs outside
  // ASCII, and the second row leaves the hint and keyword empty.
  write("q.csv",
        "question,answer,hint1,keyw1,retries,difficulty\n"
        "Who ran the caf\xC3\xA9 \xC2\xBD?,Ren\xC3\xA9,Na\xC3\xAFve hint,\xC3\xBC"
        "ber,3,1\n"
        "What is 3\xC2\xB2?,9,,,2,2\n");
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  std::vector<std::vector<std::string>> original = bank();
  for (const char* format : {"csv", "json", "jsonl"}) {
    SCOPED_TRACE(format);
    ToolRun exported = tool({"questions", "export", "standard", "--raw", "--format", format});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::string file = std::string("raw.") + format;
    write(file, exported.out);
    // The bank must be empty for the way back, since its own questions would be skipped as
    // duplicates and the comparison would pass without a record being read.
    empty_bank();
    ToolRun run = tool({"questions", "import", "standard", file, "--raw"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bank(), original);
    // Comparing the records shows that nothing was lost; comparing a second export byte by byte
    // shows that the written form is stable too.
    EXPECT_EQ(tool({"questions", "export", "standard", "--raw", "--format", format}).out,
              exported.out);
  }
  // A refusal quoting a raw value says it in UTF-8.
  write("bad.csv", "question,answer,retries,difficulty\nWhat is two?,two,\x82,1\n");
  // With --raw the byte 0x82 is taken as a character of the bank's own set, an e with acute
  // accent. The message gives it as the UTF-8 bytes 0xC3 0xA9.
  ToolRun bad = tool({"questions", "import", "standard", "bad.csv", "--raw"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(has(bad.err, "retry limit \"\xC3\xA9\" is not 1 to 20")) << bad.err;

  // A raw dump loads back as it was, in every format.
  write("players.csv",
        "usernum,username,date\n1,Ren\xC3\xA9"
        "e,11/10/92\n2,Smith,01/02/93\n");
  ASSERT_EQ(tool({"load", "userfile", "players.csv"}).status, 0);
  // The reference for the loop below. It is read along the index "Number", so that the comparison
  // does not depend on where the records lie in the file.
  ToolRun players = tool({"dump", "userfile", "--index", "Number", "--raw"});
  for (const char* format : {"csv", "json", "jsonl"}) {
    SCOPED_TRACE(format);
    ToolRun dump = tool({"dump", "userfile", "--raw", "--format", format});
    std::string file = std::string("players-raw.") + format;
    write(file, dump.out);
    // An empty table before each load, so that the two records counted and compared come from the
    // dump just written.
    ASSERT_TRUE(make_table("userfile", schema_fields(userfile_schema),
                           schema_indexes(userfile_schema), {}));
    ToolRun load = tool({"load", "userfile", file, "--raw"});
    ASSERT_EQ(load.status, 0) << load.err;
    EXPECT_TRUE(has(load.err, "2 records added")) << load.err;
    EXPECT_EQ(tool({"dump", "userfile", "--index", "Number", "--raw"}).out, players.out);
  }
  ASSERT_TRUE(
      make_table("userfile", schema_fields(userfile_schema), schema_indexes(userfile_schema), {}));

  // The dump of an empty table, in every format, loads back.
  for (const char* format : {"csv", "json", "jsonl"}) {
    SCOPED_TRACE(format);
    // The dump of a table without records must still be a file that load accepts, for instance a
    // CSV file with its header alone. The load then counts 0 records and succeeds.
    ToolRun dump = tool({"dump", "userfile", "--format", format});
    ASSERT_EQ(dump.status, 0) << dump.err;
    std::string file = std::string("empty.") + format;
    write(file, dump.out);
    ToolRun load = tool({"load", "userfile", file});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_TRUE(has(load.err, "0 records added")) << load.err;
  }
}

TEST_F(ImportTest, OneCommandLineStyle) {
  // A file of the same name but with another question lies in the data directory. The question
  // stored at the end tells which of the two was read.
  write("q.csv", "question,answer,retries,difficulty\nWhat is two and two?,four,3,1\n");
  // The data directory before or after the command, under each name; the
  // file is found from the directory the command started in.
  std::filesystem::create_directory(dir_.file("in"));
  write("in/q.csv", "question,answer,retries,difficulty\nWhat is three and three?,six,3,1\n");
  ToolRun run =
      tool_in(dir_.file("in"), {"-d", dir_.path(), "questions", "import", "standard", "q.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  // This import repeats the question of the first, so it needs --allow-duplicates to store a
  // second record and prove that the directory was found.
  run = tool_in(dir_.file("in"), {"questions", "import", "standard", "q.csv", "--dir", dir_.path(),
                                  "--allow-duplicates"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::vector<std::string>> stored = bank();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0][kLine1], "What is three and three?");
  // The third spelling of the option, --data, on another command. With -d before the command and
  // --dir after it above, each name has been used once.
  ToolRun check = tool_in(dir_.file("in"), {"check", "question", "--data", dir_.path()});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "question: OK\n");

  // The bank names stand for their tables.
  EXPECT_EQ(tool({"dump", "standard"}).out, tool({"dump", "question"}).out);
  // The report uses the names of the tables, "question" for the bank called standard, and keeps
  // the order of the arguments.
  EXPECT_EQ(tool({"check", "standard", "advanced"}).out, "question: OK\nadvanced: OK\n");

  // An unknown command at either level is a wrong command line, status 2, and the message lists
  // the commands of that level. The second entry also has the directory option in front, which
  // must not be taken for the command.
  const std::vector<std::pair<std::vector<std::string>, std::string>> unknown = {
      {{"frobnicate"},
       "unknown command \"frobnicate\" (the commands: check, info, dump, load, "
       "questions, players, backup, restore, reindex, compact, bulletin, site)"},
      {{"-d", ".", "questions", "frob", "standard"},
       "unknown command \"frob\" (the commands: import, export, find, duplicates)"},
  };
  for (const auto& [args, says] : unknown) {
    ToolRun r = tool(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, says)) << r.err;
  }
  // Help that was asked for goes to standard output with status 0, unlike the messages about a
  // wrong command, which go to standard error.
  ToolRun help = tool({"questions", "import", "--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* part : {"keyw1-keyw6", "incorrect_answers", "--map", "--dry-run", "--choices"})
    EXPECT_TRUE(has(help.out, part)) << part;
  EXPECT_TRUE(has(tool({"load", "--help"}).out, "field names")) << "load";
}

}  // namespace
