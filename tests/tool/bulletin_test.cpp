// trivia-db bulletin on a data directory the editor initialized, with
// players loaded by trivia-db load: the bulletin's bytes in both forms,
// pinned; where it goes; what it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "db/table/table.h"
#include "door/text/cp437.h"
#include "tests/tool/tool_fixture.h"

namespace {

// Five players as the door leaves them: points that sort differently as
// text and as numbers, two with equal points, one without an alias, one
// whose alias holds a letter of the code page's upper half.
const char* const kPlayers =
    "usernum,username,points,alias,date\n"
    "1,Ada Quill,1200,,11/10/92\n"
    "2,Bram Stoker,900,Count,01/02/93\n"
    "3,Cleo Marsh,12000,Cleo,12/24/92\n"
    "4,Dax Fenn,900,,03/03/93\n"
    "5,Jose Luis,50,P\xC3\xA9p\xC3\xA9,07/04/92\n";

// A sixth, as another program over the same files (a damaged or hostile
// door) might store it: an alias that would clear a caller's screen and
// blink if its bytes reached the terminal.
const char* const kRawPlayer[] = {"6", "Eve Vane", "700", "\x1b[2J\x1b[5mEve", "",     "", "", "",
                                  "",  "",         "",    "02/29/92",          nullptr};

// UTF-8 text (box characters and letters of the code page, escape
// sequences as they are) in code page 437 bytes.
std::string cp437(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t ch = c;
    size_t length = 1;
    if (c >= 0xE0) {
      ch = char32_t(c & 0x0F) << 12 | char32_t(utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
      length = 3;
    } else if (c >= 0xC0) {
      ch = char32_t(c & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
      length = 2;
    }
    out.push_back(ch < 0x80 ? char(ch) : char(cp437_from_unicode(ch)));
    i += length;
  }
  return out;
}

class BulletinTest : public ToolDirTest {
 protected:
  void SetUp() override {
    ToolDirTest::SetUp();
    write("players.csv", kPlayers);
    ASSERT_EQ(tool({"load", "userfile", "players.csv"}).status, 0);
    Table* users = tbl_open(dir_.table("userfile").c_str());
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(tbl_add(users, nullptr, kRawPlayer), kTblDone);
    ASSERT_EQ(tbl_close(users), kTblDone);
  }
};

// The whole bulletin of the six players, byte for byte: the layout callers
// see. Ranks are shared by equal points, the order is by value (12000
// before 1200 before 900), the alias stands for the name when there is
// one, and the stored escape bytes are shown as "?".
const std::string kAnsiBulletin = cp437(
    "\x1b[0m\x1b[2J\x1b[H "
    "\x1b[0;1;34m╒════════════════════════════════════════════════════════════════════════════╕\r\n"
    " \x1b[0;1;34m│\x1b[0;1;33m                            Zentharo Trivia Door                    "
    "        \x1b[0;1;34m│\r\n"
    " \x1b[0;1;34m│\x1b[0;1;37m                         Top players of Norvale BBS                 "
    "        \x1b[0;1;34m│\r\n"
    " \x1b[0;1;"
    "34m╞════════════════════════════════════════════════════════════════════════════╡\r\n"
    " \x1b[0;1;34m│\x1b[0;36m       Rank  Player                                 Points   Last on  "
    "      \x1b[0;1;34m│\r\n"
    " \x1b[0;1;"
    "34m├────────────────────────────────────────────────────────────────────────────┤\r\n"
    " \x1b[0;1;34m│\x1b[0m       \x1b[0;1;33m  1.  \x1b[0;1;37mCleo                            "
    "\x1b[0;1;32m       12,000   \x1b[0;37m12/24/92\x1b[0m       \x1b[0;1;34m│\r\n"
    " \x1b[0;1;34m│\x1b[0m       \x1b[0;1;33m  2.  \x1b[0;1;37mAda Quill                       "
    "\x1b[0;1;32m        1,200   \x1b[0;37m11/10/92\x1b[0m       \x1b[0;1;34m│\r\n"
    " \x1b[0;1;34m│\x1b[0m       \x1b[0;1;33m  3.  \x1b[0;1;37mCount                           "
    "\x1b[0;1;32m          900   \x1b[0;37m01/02/93\x1b[0m       \x1b[0;1;34m│\r\n"
    " \x1b[0;1;34m│\x1b[0m       \x1b[0;1;33m  3.  \x1b[0;1;37mDax Fenn                        "
    "\x1b[0;1;32m          900   \x1b[0;37m03/03/93\x1b[0m       \x1b[0;1;34m│\r\n"
    " \x1b[0;1;34m│\x1b[0m       \x1b[0;1;33m  5.  \x1b[0;1;37m?[2J?[5mEve                     "
    "\x1b[0;1;32m          700   \x1b[0;37m02/29/92\x1b[0m       \x1b[0;1;34m│\r\n"
    " \x1b[0;1;34m│\x1b[0m       \x1b[0;1;33m  6.  \x1b[0;1;37mPépé                            "
    "\x1b[0;1;32m           50   \x1b[0;37m07/04/92\x1b[0m       \x1b[0;1;34m│\r\n"
    " \x1b[0;1;"
    "34m╘════════════════════════════════════════════════════════════════════════════╛\x1b[0m\r\n");

const std::string kAsciiBulletin =
    " +============================================================================+\r\n"
    " |                            Zentharo Trivia Door                            |\r\n"
    " |                         Top players of Norvale BBS                         |\r\n"
    " +============================================================================+\r\n"
    " |       Rank  Player                                 Points   Last on        |\r\n"
    " +----------------------------------------------------------------------------+\r\n"
    " |         1.  Cleo                                   12,000   12/24/92       |\r\n"
    " |         2.  Ada Quill                               1,200   11/10/92       |\r\n"
    " |         3.  Count                                     900   01/02/93       |\r\n"
    " |         3.  Dax Fenn                                  900   03/03/93       |\r\n"
    " |         5.  ?[2J?[5mEve                               700   02/29/92       |\r\n"
    " |         6.  Pepe                                       50   07/04/92       |\r\n"
    " +============================================================================+\r\n";

TEST_F(BulletinTest, WritesThePinnedLayoutInBothFormsToAFileAndToStandardOutput) {
  struct Case {
    const char* format;
    const std::string& expected;
  };
  for (const Case& c : {Case{"ansi", kAnsiBulletin}, Case{"ascii", kAsciiBulletin}}) {
    SCOPED_TRACE(c.format);
    std::map<std::string, std::string> before = snapshot();
    ToolRun to_file = tool({"bulletin", "--format", c.format, "-o", "TRIVIA.BUL"});
    ASSERT_EQ(to_file.status, 0) << to_file.err;
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(file_text(dir_.file("TRIVIA.BUL")), c.expected);
    // Nothing else appeared: the temporary file was renamed, not left.
    std::map<std::string, std::string> after = snapshot();
    after.erase("TRIVIA.BUL");
    before.erase("TRIVIA.BUL");
    EXPECT_EQ(after, before);

    ToolRun to_out = tool({"bulletin", "--format", c.format});
    ASSERT_EQ(to_out.status, 0) << to_out.err;
    EXPECT_EQ(to_out.out, c.expected);
  }
}

TEST_F(BulletinTest, ShowsAsManyPlayersAsAskedAndTheDefaultTen) {
  std::string more = "usernum,username,points\n";
  for (int i = 7; i <= 20; ++i)
    more += std::to_string(i) + ",Player " + std::to_string(i) + ",10\n";
  write("more.csv", more);
  ASSERT_EQ(tool({"load", "userfile", "more.csv"}).status, 0);
  // The lines that begin with a rank.
  auto player_lines = [](const std::string& text) {
    std::regex rank_line(R"(^ \|\s+\d+\. )");
    size_t lines = 0;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
      if (std::regex_search(text.substr(at, text.find('\n', at) - at), rank_line)) ++lines;
      if (text.find('\n', at) == std::string::npos) break;
    }
    return lines;
  };
  struct Case {
    std::vector<std::string> args;
    size_t players;
  };
  for (const Case& c : {Case{{}, 10}, Case{{"-n", "2"}, 2}, Case{{"--top", "17"}, 17}}) {
    std::vector<std::string> args = {"bulletin", "--format", "ascii"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolRun run = tool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(player_lines(run.out), c.players) << run.out;
  }
}

TEST_F(BulletinTest, RefusesWhatItCannotDoAndLeavesTheOldBulletin) {
  write("TRIVIA.BUL", "the bulletin of yesterday");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"bulletin", "--top", "0", "-o", "TRIVIA.BUL"}, 2},
      {{"bulletin", "--top", "18", "-o", "TRIVIA.BUL"}, 2},
      {{"bulletin", "--format", "html", "-o", "TRIVIA.BUL"}, 2},
      {{"bulletin", "-o", "no/such/dir/TRIVIA.BUL"}, 2},
  };
  for (const Case& c : cases) {
    ToolRun run = tool(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[1] << " " << run.err;
    EXPECT_NE(run.err, "");
    EXPECT_EQ(file_text(dir_.file("TRIVIA.BUL")), "the bulletin of yesterday");
  }

  // A writer (the door, the editor) has the players open: refused at once.
  Table* writer = tbl_open(dir_.table("userfile").c_str());
  ASSERT_NE(writer, nullptr);
  ToolRun locked = tool({"bulletin", "-o", "TRIVIA.BUL"});
  tbl_close(writer);
  EXPECT_EQ(locked.status, 2);
  EXPECT_NE(locked.err.find("in use by another program"), std::string::npos) << locked.err;
  EXPECT_EQ(file_text(dir_.file("TRIVIA.BUL")), "the bulletin of yesterday");
}

TEST_F(BulletinTest, AConfigurationTableWithoutItsRecordIsAProblemFound) {
  const char* const fields[] = {"BBS",    "SysOp",   "lomess", "Time",    "example", "LocalM",
                                "LocalB", "pt_hard", "pt_med", "pt_easy", nullptr};
  Table* config = tbl_create(dir_.table("config").c_str(), 0, fields);
  ASSERT_NE(config, nullptr);
  tbl_close(config);
  ToolRun run = tool({"bulletin"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no configuration record"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
