// The real trivia-db program on a data directory made by the editor's
// initialization: bulk import, check, dump, export and import again,
// reindex and compact, and refused inputs that must leave every file as
// it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/screens.h"
#include "db/table/table.h"
#include "tests/support/data_dir.h"
#include "tests/support/schema_tables.h"
#include "tests/tool/tool_fixture.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"

namespace {

// A CSV file of `count` questions a person might write.
std::string question_csv(int count) {
  // The header leaves out the question number, so the import has to assign numbers itself, from 1
  // in an empty bank.
  std::string csv = "question,answer,hint1,keyw1,keyw2,retries,difficulty\n";
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    // The question is quoted because it holds a comma. Retry limits run through 1 to 20 (row 19
    // gets 20, row 20 gets 1), and the difficulty takes turns as a word and as a digit: row 3 is
    // easy, row 4 hard, row 5 "2".
    csv += "\"Question number " + n + ", which asks about the number " + n +
           " at some length so that it needs a second line\",answer " + n + ",A hint for " + n +
           ",key" + n + ",two," + std::to_string(1 + i % 20) + "," +
           (i % 3 == 0   ? "easy"
            : i % 3 == 1 ? "hard"
                         : "2") +
           "\n";
  }
  return csv;
}

using ToolTest = ToolDirTest;

TEST_F(ToolTest, ImportsAFewHundredQuestionsThatCheckCleanAndDumpInOrder) {
  write("q.csv", question_csv(300));
  ToolRun run = tool({"questions", "import", "standard", "q.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The report is looked for on the error stream, and its range shows that the numbering began at
  // 1 and had no gap.
  EXPECT_NE(run.err.find("questions 1-300 added to the standard bank"), std::string::npos)
      << run.err;

  ToolRun check = tool({"check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  // The exact comparison covers the three tables the import did not touch as well, and their
  // order.
  EXPECT_EQ(check.out, "advanced: OK\nconfig: OK\nquestion: OK\nuserfile: OK\n");

  ToolRun dump = tool({"dump", "question", "--index", "Number", "--format", "jsonl"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  std::vector<std::string> lines;
  for (size_t at = 0; at < dump.out.size();) {
    size_t end = dump.out.find('\n', at);
    lines.push_back(dump.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 300u);
  // A number is stored as 10000000 plus itself, which makes text order agree with number order:
  // question 1 is "10000001", question 300 "10000300". The 24 characters end at the quote that
  // opens the second field's name, so Number must come first.
  EXPECT_EQ(lines[0].substr(0, 24), "{\"Number\": \"10000001\", \"");
  EXPECT_NE(lines[299].find("\"Number\": \"10000300\""), std::string::npos);
  // The file said "answer 1"; answers are stored in capitals.
  EXPECT_NE(lines[0].find("\"Answer1\": \"ANSWER 1\""), std::string::npos) << lines[0];
}

// Reads a bank in Number order, so element i is the record with the i-th lowest stored number.
// Within a record the tests use 0 for the number, 1 for the first question line, 6 for the answer,
// 7 for the first key word, 13 for the retry limit, 14 for the first hint and 16 for the
// difficulty. The check is an EXPECT because ASSERT works only in functions that return void.
std::vector<std::vector<std::string>> bank(const std::string& table) {
  TableContents contents = read_table(table, "Number");
  EXPECT_TRUE(contents.complete) << contents.failure;
  return contents.records;
}

// The question an operator types into the add form, and the same question
// in a file: both must be stored alike.
TEST_F(ToolTest, AnImportedQuestionIsStoredAsTheAddFormStoresItTypedByHand) {
  // A first question, so that the second form is one that a save cleared
  // (the form of every question after the first of a visit).
  headless_push_keys({kKeyTab});
  // The whole visit is queued as keystrokes before the editor is called, so the pushes must follow
  // the order of the fields exactly; one Tab too few or too many puts each later text in the wrong
  // field.
  headless_push_text("Throwaway question");
  // Five tabs lead from the first of the five question lines to the answer.
  headless_push_keys({kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab});
  headless_push_text("x");
  // F10 saves the form, and the Tab after it brings the cleared form's cursor to the first
  // question line.
  headless_push_keys({kKeyF10, kKeyTab});
  // Sixty characters fill the first line; the cursor moves on by itself.
  headless_push_text("Which planet of our solar system do people call the red one,");
  // This text lands on the second question line.
  headless_push_text("and why?");
  // One tab fewer than for the first question, since the cursor already stands on the second line.
  headless_push_keys({kKeyTab, kKeyTab, kKeyTab, kKeyTab});
  headless_push_text("mars");
  headless_push_keys({kKeyTab});
  headless_push_text("Roman god");
  headless_push_keys({kKeyTab});
  headless_push_text("of war");
  headless_push_keys({kKeyTab});
  headless_push_text("3");
  headless_push_keys({kKeyTab});
  headless_push_text("2");  // full: on to the first key word
  headless_push_text("red");
  headless_push_keys({kKeyTab});
  headless_push_text("planet");
  // F10 saves the second question; Esc then ends the visit, so that the call below returns.
  headless_push_keys({kKeyF10, kKeyEsc});
  app_question_editor("question", kQuestionAdd);
  // The throwaway question and the typed one; the comparison below relies on the typed one being
  // second.
  ASSERT_EQ(bank("question").size(), 2u);

  write("one.csv",
        "question,answer,hint1,hint2,retries,difficulty,keyw1,keyw2\n"
        "\"Which planet of our solar system do people call the red one, and why?\","
        "mars,Roman god,of war,3,medium,red,planet\n");
  // The same question again: skipped unless asked for.
  ToolRun run = tool({"questions", "import", "standard", "one.csv"});
  // A skipped duplicate is a warning and not an error, so the status stays 0 and the bank keeps
  // its two records.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(
      run.err.find("one.csv:2: warning: the same question as question 2 of the bank: skipped"),
      std::string::npos)
      << run.err;
  ASSERT_EQ(bank("question").size(), 2u);
  // With the option the same row is stored as a third record beside its typed twin.
  run = tool({"questions", "import", "standard", "one.csv", "--allow-duplicates"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::vector<std::string>> stored = bank("question");
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[1][0], "10000002");
  EXPECT_EQ(stored[2][0], "10000003");
  std::vector<std::string> typed = stored[1], imported = stored[2];
  // The number is the one field in which the two records may differ, so it is blanked in both
  // before the whole records are compared.
  typed[0] = imported[0] = "";
  EXPECT_EQ(imported, typed);
  EXPECT_EQ(typed[1], "Which planet of our solar system do people call the red one,");
  // Fixing the values as well as their equality catches a fault shared by both ways in. A key word
  // is padded to 12 characters, here three letters and nine spaces.
  EXPECT_EQ(typed[7], "RED         ");
  // A hint is padded to 59 characters: 9 of text and 50 spaces.
  EXPECT_EQ(typed[14], "Roman god" + std::string(50, ' '));

  // The advanced bank: no retry limit, no difficulty.
  headless_push_keys({kKeyTab});
  headless_push_text("Throwaway question");
  headless_push_keys({kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab});
  headless_push_text("x");
  headless_push_keys({kKeyF10, kKeyTab});
  // This text does not fill its line, so the cursor stays there and all five tabs are needed to
  // reach the answer.
  headless_push_text("Name the metal that is liquid");
  headless_push_keys({kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyTab});
  headless_push_text("mercury");
  // With no retry limit and no difficulty in this form, three tabs lead from the answer past the
  // two hints to the first key word.
  headless_push_keys({kKeyTab, kKeyTab, kKeyTab});
  headless_push_text("hg");
  headless_push_keys({kKeyF10, kKeyEsc});
  app_question_editor("advanced", kQuestionAdd);
  // The file writes "Mercury" and "Hg" where the form was given "mercury" and "hg"; letter case
  // must make no difference to what is stored.
  write("adv.json", R"([{"question": "Name the metal that is liquid", "answer": "Mercury",
                        "keyw1": "Hg"}])");
  run = tool({"questions", "import", "advanced", "adv.json", "--allow-duplicates"});
  ASSERT_EQ(run.status, 0) << run.err;
  stored = bank("advanced");
  ASSERT_EQ(stored.size(), 3u);
  typed = stored[1];
  imported = stored[2];
  typed[0] = imported[0] = "";
  EXPECT_EQ(imported, typed);
}

TEST_F(ToolTest, ExportThenImportIntoAnEmptyBankGivesTheSameRecords) {
  // The added row holds what each format has to escape or convert: a comma, doubled quotes and
  // accented letters. Its hint and key words are empty, so empty fields make the round trip too.
  write("q.csv", question_csv(40) +
                     "\"Caf\xC3\xA9, na\xC3\xAFve: \"\"quoted\"\"\",\xC3\xA9t\xC3\xA9,,,,5,1\n");
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  std::vector<std::vector<std::string>> before = bank("question");
  ASSERT_EQ(before.size(), 41u);
  // Each accented letter is two bytes in the UTF-8 file and one byte in the table.
  EXPECT_EQ(before[40][1], "Caf\x82, na\x8Bve: \"quoted\"");  // code page 437
  EXPECT_EQ(before[40][6], "\x82T\x82");  // upper case changes a-z only, as the form does
  for (const char* format : {"csv", "json", "jsonl"}) {
    SCOPED_TRACE(format);
    ToolRun out = tool({"questions", "export", "standard", "--format", format});
    ASSERT_EQ(out.status, 0) << out.err;
    std::string file = std::string("export.") + format;
    write(file, out.out);
    // The table is made anew and empty for each format. With the old records still in it, the
    // comparison below could pass without the import storing anything.
    ASSERT_TRUE(make_table("question", schema_fields(question_schema),
                           schema_indexes(question_schema), {}));
    ToolRun in = tool({"questions", "import", "standard", file});
    ASSERT_EQ(in.status, 0) << in.err;
    // Whole records are compared, with their numbers and padding.
    EXPECT_EQ(bank("question"), before);
  }
}

// Makes free blocks: questions 5 to 9 grow (and move), 30 shrinks.
void grow_some(const std::string& table_name) {
  // A plain helper that returns nothing, so its ASSERTs end the helper but not the test that
  // called it.
  Table* t = tbl_open(table_name.c_str());
  ASSERT_NE(t, nullptr);
  TableIndex* number = tbl_index(t, "Number");
  for (int n : {5, 6, 7, 8, 9, 30}) {
    // The index holds the stored form, so question 5 is sought as "10000005".
    std::string stored = std::to_string(10000000 + n);
    const char* key[] = {stored.c_str(), nullptr};
    ASSERT_EQ(tbl_find(t, number, key), kTblFound);
    // Seventeen fields and a closing null make 18 places. The update writes the whole record, so a
    // field not set below becomes empty; the old hint and key words go.
    std::vector<const char*> values(18, "");
    // Repeating the number keeps the record under its key in the Number index.
    values[0] = stored.c_str();
    values[1] = n == 30 ? "Short one" : "A question that grew much longer than it was before";
    values[6] = "GROWN";
    values[13] = "4";
    // The new difficulty also moves entries in the difficulty index: question 5 was stored as 2
    // and becomes 3.
    values[16] = "3";
    values[17] = nullptr;
    ASSERT_EQ(tbl_update(t, number, values.data()), kTblDone);
  }
  // The table must be closed before the tool runs, since a table held open here is refused as in
  // use by another program.
  ASSERT_EQ(tbl_close(t), kTblDone);
}

TEST_F(ToolTest, ReindexAndCompactKeepTheDumpAndLeaveCleanTables) {
  write("q.csv", question_csv(200));
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  // This comes before the reference dumps, and without it compact would have no free blocks to
  // remove.
  grow_some("question");
  ToolRun info = tool({"info", "question", "--json"});
  ASSERT_EQ(info.status, 0);
  // Confirms that there are free blocks; otherwise the smaller file expected below would have no
  // cause.
  EXPECT_EQ(info.out.find("\"free_blocks\": 0"), std::string::npos) << info.out;
  std::vector<std::string> dumps;
  // The reference for the comparisons below: dumps[0] is in physical order, dumps[1] by number,
  // dumps[2] by difficulty.
  for (const char* index : {"Physical Index", "Number", "difficulty"})
    dumps.push_back(tool({"dump", "question", "--index", index}).out);

  // The index file is damaged: reindex rebuilds it from the records.
  std::string idx = file_text(dir_.file("QUESTION.IDX"));
  patch_file(dir_.file("QUESTION.IDX"), 24, "\x55\x55");
  // Shows that the damage is noticed, so the clean check after the reindex means something.
  EXPECT_EQ(tool({"check", "question"}).status, 1);
  ToolRun reindex = tool({"reindex", "question"});
  ASSERT_EQ(reindex.status, 0) << reindex.err;
  // The damaged index file cannot supply the definitions of the indexes, so they have to come from
  // the schema, and the report says so.
  EXPECT_NE(reindex.err.find("the editor's schema of question"), std::string::npos) << reindex.err;
  ToolRun check = tool({"check", "question"});
  EXPECT_EQ(check.status, 0) << check.out;
  // Even the physical order must be the same: reindex builds a new index file and leaves the
  // records where they are.
  EXPECT_EQ(tool({"dump", "question", "--index", "Physical Index"}).out, dumps[0]);
  EXPECT_EQ(tool({"dump", "question", "--index", "Number"}).out, dumps[1]);
  EXPECT_EQ(tool({"dump", "question", "--index", "difficulty"}).out, dumps[2]);
  // A sound index file: its own directory gives the definitions.
  reindex = tool({"reindex", "question"});
  ASSERT_EQ(reindex.status, 0) << reindex.err;
  EXPECT_NE(reindex.err.find("the old index file's directory"), std::string::npos) << reindex.err;
  // After a reindex that succeeded, no backup of the old index file may stay in the data
  // directory.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("QUESTION.IDX.BAK")));

  // Measured after both reindex runs, so that the difference found below is the work of compact
  // alone.
  uint64_t db_before = std::filesystem::file_size(dir_.file("QUESTION.DB"));
  ToolRun compact = tool({"compact", "question"});
  ASSERT_EQ(compact.status, 0) << compact.err;
  // Reports go to the error stream: the output stays for data.
  EXPECT_NE(compact.err.find("bytes before"), std::string::npos) << compact.err;
  EXPECT_EQ(compact.out, "");
  EXPECT_LT(std::filesystem::file_size(dir_.file("QUESTION.DB")), db_before);
  check = tool({"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  info = tool({"info", "question", "--json"});
  // Compacting has to remove the free blocks entirely, not just reduce their number.
  EXPECT_NE(info.out.find("\"free_blocks\": 0"), std::string::npos) << info.out;
  // The physical order is not compared this time; the two orders by key have to survive the move
  // of the records.
  EXPECT_EQ(tool({"dump", "question", "--index", "Number"}).out, dumps[1]);
  EXPECT_EQ(tool({"dump", "question", "--index", "difficulty"}).out, dumps[2]);
  // The editor reads the compacted bank: the next number follows the last.
  std::vector<std::vector<std::string>> stored = bank("question");
  ASSERT_EQ(stored.size(), 200u);
  // Records count from 0, so the last of the 200 is question 200, still under its old number.
  EXPECT_EQ(stored[199][0], "10000200");
}

// One refused run: the arguments, the text of the input file, the exit status and a part of the
// error text. A status of 2 also tells the loop to hold the question table open during the run, so
// a refusal that gives 2 for another reason does not belong in this list.
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  std::string file;  // written as in.csv / in.json first
  int status;
  std::string says;
};

TEST_F(ToolTest, RefusedInputsLeaveEveryFileAsItWas) {
  // Twenty questions take numbers 1 to 20; the row that asks for number 7 depends on that.
  write("q.csv", question_csv(20));
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  const std::string header = "question,answer,retries,difficulty\n";
  const std::string good = "What is two and two?,four,3,easy\n";
  // Positions count characters from 1: "What is " has 8, so the bad byte after it is character 9.
  // Several rows sit just past a limit: "Why?" has 4 characters where 5 are needed, the long key
  // word 13 where 12 fit. Number 90000000 would be stored as 10000000 + 90000000 = 100000000, nine
  // digits instead of eight. Where a good row stands beside the bad one, it must not be stored
  // either.
  const std::vector<Refusal> refusals = {
      {"a quote left open",
       {"questions", "import", "standard", "in.csv"},
       header + good + "\"What is open,never,3,1\n",
       1,
       "in.csv:3: a quoted field is not closed"},
      {"a quote inside a field",
       {"questions", "import", "standard", "in.csv"},
       header + "What \"is\" this?,x,3,1\n",
       1,
       "in.csv:2:"},
      {"a short row",
       {"questions", "import", "standard", "in.csv"},
       header + "Only a question\n",
       1,
       "in.csv:2: row has 1 fields, the header 4"},
      {"an empty file", {"questions", "import", "standard", "in.csv"}, "", 1, "empty file"},
      {"invalid UTF-8",
       {"questions", "import", "standard", "in.csv"},
       header + good + "What is \xFF\xFE?,x,3,1\n",
       1,
       "in.csv:3: question, character 9: invalid UTF-8"},
      {"a character code page 437 lacks, with no plain text for it",
       {"questions", "import", "standard", "in.csv"},
       header + "Who built the \xE2\x98\x83 here?,x,3,1\n",
       1,
       "in.csv:2: question, character 15: character U+2603 has no code page 437 code"},
      {"a control character",
       {"questions", "import", "standard", "in.csv"},
       header + "What is two and two?,fo\x01ur,3,1\n",
       1,
       "in.csv:2: answer, character 3: control character U+0001 has no code page 437 code"},
      {"a bullet, whose code is the bell",
       {"questions", "import", "standard", "in.csv"},
       header + good + "Two \xE2\x80\xA2 two?,x,3,1\n",
       1,
       "in.csv:3: question, character 5: character U+2022 has no code page 437 code"},
      {"a raw escape byte",
       {"questions", "import", "standard", "in.csv", "--raw"},
       header + "Red \x1b[31m or not?,x,3,1\n",
       1,
       "in.csv:2: question, byte 5: the control byte 0x1B has no place in a text"},
      {"a raw control byte loaded",
       {"load", "question", "in.csv", "--raw"},
       "Number,Question1\n10000001,Ring\x07\n",
       1,
       "in.csv:2: Question1, byte 5: the control byte 0x07 has no place in a text"},
      {"a line of a megabyte",
       {"questions", "import", "standard", "in.csv"},
       header + std::string(1 << 20, 'a') + ",x,3,1\n",
       1,
       "in.csv:2: question does not fit the five lines of 60 characters"},
      {"a number of 40 digits",
       {"questions", "import", "standard", "in.csv"},
       "number," + header + std::string(40, '9') + "," + good,
       1,
       "is not a question number"},
      {"a number taken",
       {"questions", "import", "standard", "in.csv"},
       "number," + header + "7," + good,
       1,
       "in.csv:2: number 7 is taken"},
      {"a number of nine digits' stored form",
       {"questions", "import", "standard", "in.csv"},
       "number," + header + "90000000," + good,
       1,
       "90000000 or more"},
      {"no retry limit for the standard bank",
       {"questions", "import", "standard", "in.csv"},
       "question,answer,difficulty\nWhat is two and two?,four,easy\n",
       1,
       "--retries N"},
      {"a retry limit out of range",
       {"questions", "import", "standard", "in.csv"},
       header + "What is two and two?,four,21,easy\n",
       1,
       "is not 1 to 20"},
      {"a difficulty unknown",
       {"questions", "import", "standard", "in.csv"},
       header + "What is two and two?,four,3,trivial\n",
       1,
       "is not 1-3 or hard, medium, easy"},
      {"no answer",
       {"questions", "import", "standard", "in.csv"},
       header + "What is two and two?,,3,1\n",
       1,
       "in.csv:2: answer required"},
      {"a question too short",
       {"questions", "import", "standard", "in.csv"},
       header + "Why?,x,3,1\n",
       1,
       "at least 5 characters"},
      {"a key word too long",
       {"questions", "import", "standard", "in.csv"},
       "keyw1," + header + "abcdefghijklm," + good,
       1,
       "key word 1 is longer than 12"},
      {"JSON of the wrong shape",
       {"questions", "import", "standard", "in.json"},
       "{\"questions\": []}",
       1,
       "without a \"results\" array"},
      {"JSON cut short",
       {"questions", "import", "standard", "in.json"},
       "[{\"question\": \"a",
       1,
       "in.json: parse error at line 1, column 17"},
      {"a good row among bad ones",
       {"questions", "import", "standard", "in.csv"},
       header + good + "Why?,x,3,1\n",
       1,
       "1 of 2 rows refused; nothing was written"},
      {"load: a column the table lacks",
       {"load", "question", "in.csv"},
       "Number,colour\n1,red\n",
       1,
       "column \"colour\" is not a field of question"},
      {"load: a record too long",
       {"load", "question", "in.csv"},
       "Number,Question1\n1," + std::string(40000, 'q') + "\n",
       1,
       "in.csv:2: the record would be"},
      {"a table another program holds",
       {"questions", "import", "standard", "in.csv"},
       header + good,
       2,
       "question: in use by another program"},
      {"reindex of a table another program holds",
       {"reindex", "question"},
       "",
       2,
       "question: in use by another program"},
      {"compact of a table another program holds",
       {"compact", "question"},
       "",
       2,
       "question: in use by another program"},
      {"load into a table another program holds",
       {"load", "question", "in.csv"},
       "Number\n1\n",
       2,
       "question: in use by another program"},
  };
  // Taken once, before the first refusal, and compared after each one, so a change made by an
  // early row would show at that row.
  std::map<std::string, std::string> before = snapshot();
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // The input file's name is the third argument of load and the fourth of questions import.
    // Reindex and compact take no file and get a name that the command never sees.
    std::string file = r.args[0] == "load"        ? r.args[2]
                       : r.args[0] == "questions" ? r.args[3]
                                                  : "unused.csv";
    write(file, r.file);
    Table* held = nullptr;
    // The test itself plays the other program. It opens the table just before the run and closes
    // it right after, so the next row finds it free.
    if (r.status == 2) held = tbl_open("question");
    ToolRun run = tool(r.args);
    if (held) tbl_close(held);
    EXPECT_EQ(run.status, r.status) << run.err;
    // The text is cut to 2000 characters to keep a failure readable, as one of the inputs is a
    // megabyte long.
    EXPECT_NE(run.err.find(r.says), std::string::npos) << "expected \"" << r.says << "\" in\n"
                                                       << run.err.substr(0, 2000);
    // A refused run must leave standard output empty, since a caller may be reading data from it.
    EXPECT_TRUE(run.out.empty());
    // The input file has to go before the snapshot is compared: it was not there when the first
    // snapshot was taken.
    std::filesystem::remove(dir_.file(file));
    // An EXPECT lets the remaining rows run after a failure; the trace names the row.
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(ToolTest, SkipInvalidStoresTheGoodRowsAndListsTheBadOnes) {
  // There is no retries column, so the limit of 4 comes from the option. The middle row fails
  // because "Why?" is shorter than five characters.
  write("in.csv",
        "question,answer,difficulty\nWhat is two and two?,four,easy\nWhy?,x,3\n"
        "What is three and three?,six,hard\n");
  ToolRun run =
      tool({"questions", "import", "standard", "in.csv", "--retries", "4", "--skip-invalid"});
  // The status is 1 although two rows were stored, so a script can tell that something was left
  // out.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("in.csv:3: question: the first line needs at least 5 characters"),
            std::string::npos)
      << run.err;
  std::vector<std::vector<std::string>> stored = bank("question");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0][6], "FOUR");
  EXPECT_EQ(stored[0][13], "4");
  // The second record is the file's third row: "hard" is stored as 1, and the refused row between
  // them left no record.
  EXPECT_EQ(stored[1][16], "1");
}

TEST_F(ToolTest, ThePublishedShapeIsReadWithItsReferencesDecoded) {
  // The entities stand inside the JSON strings, so they are still there after the JSON is parsed
  // and must be decoded in a step of their own.
  write("set.json", R"({"response_code": 0, "results": [
    {"type": "multiple", "difficulty": "easy", "category": "Science &amp; Nature",
     "question": "Which gas do plants take in, &quot;mostly&quot;?",
     "correct_answer": "Carbon dioxide", "incorrect_answers": ["Oxygen", "Helium"]},
    {"type": "boolean", "difficulty": "hard", "category": "History",
     "question": "The caf&eacute; opened in 1900.", "correct_answer": "True",
     "incorrect_answers": ["False"]}]})");
  ToolRun refused = tool({"questions", "import", "standard", "set.json"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("set.json:2: no retry limit: give a retries column or --retries N"),
            std::string::npos)
      << refused.err;
  ToolRun run = tool({"questions", "import", "standard", "set.json", "--retries", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::vector<std::string>> stored = bank("question");
  ASSERT_EQ(stored.size(), 2u);
  // The decoded quotes are ordinary text by now and are stored as such.
  EXPECT_EQ(stored[0][1], "Which gas do plants take in, \"mostly\"?");
  EXPECT_EQ(stored[0][6], "CARBON DIOXIDE");
  // The category becomes the first hint: 26 characters with the decoded "&", and 33 spaces to fill
  // 59.
  EXPECT_EQ(stored[0][14], "Category: Science & Nature" + std::string(33, ' '));
  // "easy" is stored as 3 and "hard", in the second question, as 1.
  EXPECT_EQ(stored[0][16], "3");
  // The entity becomes a character first and then its code page 437 byte, 0x82.
  EXPECT_EQ(stored[1][1], "The caf\x82 opened in 1900.");
  EXPECT_EQ(stored[1][16], "1");
  // The advanced bank needs no retry limit.
  EXPECT_EQ(tool({"questions", "import", "advanced", "set.json"}).status, 0);
}

TEST_F(ToolTest, LoadedRecordsDumpAsTheyWereGivenInEveryFormat) {
  // Columns in another order than the table's, one missing (stored empty),
  // a value with a comma, a quote and a character beyond ASCII.
  write("players.csv",
        "username,usernum,points,date\n"
        "\"Smith, \"\"Ace\"\"\",1,900,11/10/92\n"
        "Ren\xC3\xA9"
        "e,2,300,01/02/93\n");
  ToolRun load = tool({"load", "userfile", "players.csv"});
  ASSERT_EQ(load.status, 0) << load.err;
  ToolRun csv = tool({"dump", "userfile", "--index", "Number"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // The dump names the table's columns in the table's order, not the file's, and ends its lines in
  // CR LF. The eight columns from alias to libnum were not in the file and come out empty; the
  // name is quoted again because it holds a comma and quotes.
  EXPECT_EQ(csv.out,
            "usernum,username,points,alias,prompt,xpertmode,hint,letter,question,xpertquest,"
            "libnum,date\r\n"
            "1,\"Smith, \"\"Ace\"\"\",900,,,,,,,,,11/10/92\r\n"
            "2,Ren\xC3\xA9"
            "e,300,,,,,,,,,01/02/93\r\n");
  // With --raw the stored byte 0x82 is written as it is, not turned into UTF-8. The literal is
  // split because the "e" would otherwise be read as part of the hex escape.
  ToolRun raw = tool({"dump", "userfile", "--index", "Number", "--raw", "--format", "jsonl"});
  EXPECT_NE(raw.out.find("\"username\": \"Ren\x82"
                         "e\""),
            std::string::npos)
      << raw.out;
  for (const char* format : {"csv", "json", "jsonl"}) {
    SCOPED_TRACE(format);
    ToolRun out = tool({"dump", "userfile", "--format", format});
    ASSERT_EQ(out.status, 0);
    std::string file = std::string("again.") + format;
    write(file, out.out);
    // An empty table for each format, so that the records compared below can only have come from
    // the dump just written.
    ASSERT_TRUE(make_table("userfile", schema_fields(userfile_schema),
                           schema_indexes(userfile_schema), {}));
    ToolRun again = tool({"load", "userfile", file});
    ASSERT_EQ(again.status, 0) << again.err;
    // The first CSV dump is the reference for all three formats, which also shows that the choice
    // of format loses nothing.
    EXPECT_EQ(tool({"dump", "userfile", "--index", "Number"}).out, csv.out);
  }
  EXPECT_EQ(tool({"check", "userfile"}).status, 0);
  ToolRun no_index = tool({"dump", "userfile", "--index", "Nope"});
  // An index that does not exist gives status 2, as a wrong argument does, not the 1 of refused
  // data.
  EXPECT_EQ(no_index.status, 2);
  EXPECT_NE(no_index.err.find("no index Nope"), std::string::npos);
}

TEST_F(ToolTest, NumbersFollowTheEditorsRuleAndTakenOnesAreSkippedOrRefused) {
  // Another program stored "5", which sorts after every eight-digit text:
  // the number after the highest stored form is the next.
  std::vector<std::string> record(17, "");
  // The two records share a question and an answer and differ in their number only.
  record[1] = "Stored elsewhere";
  record[6] = "X";
  std::vector<std::vector<std::string>> records = {record, record};
  records[0][0] = "10000003";
  records[1][0] = "5";
  ASSERT_TRUE(make_table("question", schema_fields(question_schema),
                         schema_indexes(question_schema), records));
  // The rows mix given and missing numbers: the first takes the next one, the second asks for 9,
  // and the third has to go on after the 9 that this same file brought in.
  write("in.csv",
        "number,question,answer,retries,difficulty\n"
        ",What comes next?,four,3,easy\n"
        "9,What comes at nine?,nine,3,easy\n"
        ",And after nine?,ten,3,easy\n");
  ToolRun run = tool({"questions", "import", "standard", "in.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::vector<std::string>> stored = bank("question");
  ASSERT_EQ(stored.size(), 5u);
  // In text order "5" comes after the eight-digit forms, so that record is last and the three new
  // ones stand at 1 to 3. The next number after "10000003" is "10000004"; the third row gets 10
  // and not 5.
  EXPECT_EQ(stored[1][0], "10000004");
  EXPECT_EQ(stored[2][0], "10000009");
  EXPECT_EQ(stored[3][0], "10000010");
  write("again.csv",
        "number,question,answer,retries,difficulty\n9,Nine again?,nine,3,easy\n"
        "12,Twelve here?,x,3,1\n12,Twelve twice?,x,3,1\n");
  run = tool({"questions", "import", "standard", "again.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("again.csv:2: number 9 is taken"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("again.csv:4: number 12 is taken"), std::string::npos) << run.err;
  EXPECT_EQ(bank("question").size(), 5u);
}

TEST_F(ToolTest, UsageErrorsExitWithTwoAndHelpWithZero) {
  // Each entry pairs the arguments with a part of the expected message. The file none.csv does not
  // exist, yet a wrong bank or retry limit given along with it has to be named in the error.
  const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
      {{}, "A subcommand is required"},
      {{"dump"}, "TABLE is required"},
      {{"dump", "question", "--format", "xml"}, "xml not in {csv,json,jsonl}"},
      {{"questions", "import", "standard"}, "FILE is required"},
      {{"questions", "import", "standard", "none.csv"}, "none.csv: cannot be opened"},
      {{"questions", "import", "weekly", "none.csv"}, "bank must be standard or advanced"},
      {{"questions", "import", "standard", "none.csv", "--retries", "21"}, "--retries"},
      {{"-d", "no/such/dir", "info"}, "no/such/dir"},
      {{"compact", "nosuch"}, "nosuch: no such table"},
  };
  for (const auto& [args, says] : usage) {
    ToolRun run = tool(args);
    EXPECT_EQ(run.status, 2) << says;
    EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
  }
  // Help has to work without the arguments a command otherwise requires: dump alone ends with 2
  // above, dump --help with 0. It is printed on standard output, while the errors above go to the
  // error stream.
  for (const char* command : {"check", "info", "dump", "load", "questions", "reindex", "compact"}) {
    ToolRun help = tool({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_NE(help.out.find("Usage:"), std::string::npos) << command;
  }
}

// The version of the build, the same as the editor's, with no command
// needed; stdout only.
TEST_F(ToolTest, VersionIsTheEditorsAndNeedsNoCommand) {
  ToolRun run = tool({"--version"});
  EXPECT_EQ(run.status, 0);
  // The expected version comes from the constant in the editor's code, so the test needs no change
  // when the version does.
  EXPECT_EQ(run.out, std::string("trivia-db ") + app_version + "\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(ToolTest, InfoCountsRecordsFreeSpaceAndIndexEntries) {
  write("q.csv", question_csv(40));
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  grow_some("question");  // five records move, one shrinks: free blocks
  ToolRun run = tool({"info", "question", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  // With exceptions turned off, text that is not JSON gives a discarded value; the check for an
  // array then fails with the output shown, instead of a throw.
  nlohmann::json doc = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(doc.is_array()) << run.out;
  const nlohmann::json& t = doc[0];
  // The updates replaced records and added none, so the count is still 40.
  EXPECT_EQ(t["records"], 40);
  EXPECT_EQ(t["db_bytes"], std::filesystem::file_size(dir_.file("QUESTION.DB")));
  EXPECT_EQ(t["idx_bytes"], std::filesystem::file_size(dir_.file("QUESTION.IDX")));
  EXPECT_EQ(t["page_size"], 512);
  EXPECT_GT(t["free_blocks"].get<int>(), 0);
  // Each free block is entered under two keys, so the number of keys is twice the number of
  // blocks.
  EXPECT_EQ(t["free_space_keys"], 2 * t["free_blocks"].get<int>());
  // The file's header is 4 bytes and then each field's name with one byte more; "Number" takes 7.
  uint64_t header = 4;
  for (const auto& f : t["fields"]) header += f.get<std::string>().size() + 1;
  // Accounts for the whole file: the live and the free bytes, 2 bytes more for each block whether
  // it holds a record or is free, and the header. A block that was counted twice or missed would
  // break the sum.
  EXPECT_EQ(t["live_bytes"].get<uint64_t>() + t["free_bytes"].get<uint64_t>() +
                2 * (t["records"].get<uint64_t>() + t["free_blocks"].get<uint64_t>()) + header,
            t["db_bytes"].get<uint64_t>());
  ASSERT_EQ(t["indexes"].size(), 2u);
  // Each index must have one entry per record, also after updates that changed the difficulty key.
  for (const auto& index : t["indexes"]) EXPECT_EQ(index["entries"], 40) << index.dump();
  ToolRun text = tool({"info", "question"});
  EXPECT_NE(text.out.find("index difficulty (difflevel, Number): 40 entries"), std::string::npos)
      << text.out;
}

}  // namespace
