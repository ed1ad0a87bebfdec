// The web site trivia-db writes, opened in a real browser (headless
// Chromium): the scoreboard's rows and order as the page's DOM has them,
// hostile player names shown as text, the search box filtering the
// questions as one types, the pages without JavaScript, and the layout at
// a phone's width and a desktop's (screenshots are left in the test's
// working directory, site-*.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tool/browser.h"
#include "tests/tool/tool_fixture.h"

namespace {

using nlohmann::json;

// Sixty players with 100, 200 ... 6,000 points, loaded in a shuffled order
// (every seventh from 1), the even ones with an alias; two hostile names
// above them all, a name in the code page's upper half, and a second
// player with Player 50's points.
std::string players_csv() {
  std::string csv = "usernum,username,points,alias,date\n";
  for (int k = 0; k < 60; ++k) {
    int i = 1 + (k * 7) % 60;
    csv += std::to_string(i) + ",Player " + std::to_string(i) + "," + std::to_string(100 * i) +
           "," + (i % 2 == 0 ? "Ace " + std::to_string(i) : "") + ",0" + std::to_string(1 + i % 9) +
           "/1" + std::to_string(i % 10) + "/92\n";
  }
  csv += "61,<script>z=1</script>,99999,,01/01/93\n";
  csv += "62,<img src=x onerror=z=2>,99000,,01/02/93\n";
  csv +=
      "63,Jose Luis,5950,Se\xC3\xB1or \xC3\x91"
      "and\xC3\xBA,02/02/93\n";
  csv += "64,Tied Twin,5000,,03/03/93\n";
  return csv;
}

// The rows the scoreboard must show: rank, player, points.
std::vector<std::vector<std::string>> expected_scoreboard() {
  std::vector<std::vector<std::string>> rows = {{"1", "<script>z=1</script>", "99,999"},
                                                {"2", "<img src=x onerror=z=2>", "99,000"},
                                                {"3", "Ace 60", "6,000"},
                                                {"4",
                                                 "Se\xC3\xB1or \xC3\x91"
                                                 "and\xC3\xBA",
                                                 "5,950"}};
  for (int i = 59; rows.size() < 50; --i) {
    std::string shown = (i % 2 == 0 ? "Ace " : "Player ") + std::to_string(i);
    std::string points = std::to_string(i / 10) + "," + std::to_string(i % 10) + "00";
    // Player 50 and the twin share rank 14; everyone after is one further.
    int rank = 4 + (60 - i) + (i < 50 ? 1 : 0);
    rows.push_back({std::to_string(rank), shown, points});
    if (i == 50) rows.push_back({"14", "Tied Twin", "5,000"});
  }
  return rows;
}

// Fifteen regular questions (three of them about planets, one of those
// about the red one) and three advanced ones; one question holds markup.
std::string questions_csv() {
  std::string csv = "question,answer,hint1,keyw1,retries,difficulty\n";
  const char* const texts[] = {
      "Which planet is called the red planet?", "Which planet has the Great Red Spot?",
      "Which planet is nearest the Sun?", "What is <script>z=3</script> in a page?"};
  const char* const answers[] = {"Mars", "Jupiter", "Mercury", "A script"};
  for (int i = 0; i < 4; ++i)
    csv += std::string("\"") + texts[i] + "\"," + answers[i] + ",Look up,word" + std::to_string(i) +
           ",3,easy\n";
  for (int i = 5; i <= 15; ++i)
    csv += "How many sides has shape number " + std::to_string(i) + "?," + std::to_string(i) +
           ",Count them,sides,2,hard\n";
  return csv;
}

class SiteBrowserTest : public ToolDirTest {
 protected:
  void SetUp() override {
    shots_ = std::filesystem::current_path().string();
    ToolDirTest::SetUp();
    if (Browser::program().empty())
      GTEST_SKIP() << "no chromium to run the browser tests in (tools/setup.sh installs it)";
    write("players.csv", players_csv());
    write("q.csv", questions_csv());
    write("adv.csv", "question,answer\nFirst advanced?,One\nSecond?,Two\nThird?,Three\n");
    ASSERT_EQ(tool({"load", "userfile", "players.csv"}).status, 0);
    ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
    ASSERT_EQ(tool({"questions", "import", "advanced", "adv.csv"}).status, 0);
    ToolRun site = tool({"site", "www", "--with-questions"});
    ASSERT_EQ(site.status, 0) << site.err;
    std::string why;
    ASSERT_TRUE(browser_.start(&why)) << why;
  }

  std::string page(const char* name) const { return "file://" + dir_.file("www/") + name; }

  void open(const char* name) {
    std::string why;
    ASSERT_TRUE(browser_.open(page(name), &why)) << why;
  }

  json eval(const std::string& expression) {
    std::string why;
    json value = browser_.evaluate(expression, &why);
    EXPECT_TRUE(why.empty()) << why;
    return value;
  }

  // The numbers of the question rows the page shows.
  std::vector<std::string> shown_questions() {
    return eval(
        "Array.from(document.querySelectorAll('table.questions tbody tr'))"
        ".filter(r => r.offsetParent !== null).map(r => r.cells[0].textContent)");
  }

  Browser browser_;
  std::string shots_;  // where the screenshots go: the test's working directory
};

TEST_F(SiteBrowserTest, TheScoreboardShowsTheTopFiftyInOrderAndHostileNamesAsText) {
  open("index.html");
  std::vector<std::vector<std::string>> rows = eval(
      "Array.from(document.querySelectorAll('table.scores tbody tr')).map(r => "
      "[r.cells[0].textContent, r.cells[1].textContent, r.cells[2].textContent])");
  EXPECT_EQ(rows, expected_scoreboard());

  // The names were shown, not run: no element came of them, no script set z.
  EXPECT_EQ(eval("document.querySelectorAll('table.scores td *').length"), 0);
  EXPECT_EQ(eval("document.querySelectorAll('script, img').length"), 0);
  EXPECT_EQ(eval("typeof z"), "undefined");

  EXPECT_EQ(eval("document.querySelector('h1').textContent"), "Norvale BBS");
  EXPECT_EQ(eval("document.title"), "Norvale BBS \xE2\x80\x93 Zentharo Trivia Door");
  json settings = eval(
      "['questions-per-game', 'time-per-question', 'points-hard', 'points-medium', "
      "'points-easy', 'bank-regular', 'bank-advanced']"
      ".map(id => document.getElementById(id).textContent)");
  EXPECT_EQ(settings, json({"2 questions", "2 minutes", "900 points", "600 points", "300 points",
                            "15 questions", "3 questions"}));
  EXPECT_EQ(eval("document.querySelector('a[href=\"questions.html\"]')"), nullptr)
      << "the public page does not lead to the answers";
}

TEST_F(SiteBrowserTest, TheSearchBoxFiltersTheQuestionsAsOneTypes) {
  open("questions.html");
  EXPECT_EQ(shown_questions().size(), 18u);
  EXPECT_EQ(eval("getComputedStyle(document.getElementById('search-form')).display"), "block");
  EXPECT_EQ(eval("document.querySelector('#regular tbody tr:nth-child(4) td:nth-child(2)')"
                 ".textContent"),
            "What is <script>z=3</script> in a page?");
  EXPECT_EQ(eval("document.querySelectorAll('script').length"), 1) << "the page's own only";

  std::string why;
  ASSERT_EQ(eval("document.getElementById('search').focus(); document.activeElement.id"), "search");
  ASSERT_TRUE(browser_.type("planet", &why)) << why;
  EXPECT_EQ(shown_questions(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(eval("document.getElementById('search-count').textContent"), "3 of 18 questions shown");
  // Every word must be there, in any order and letter case.
  ASSERT_TRUE(browser_.type(" RED", &why)) << why;
  EXPECT_EQ(shown_questions(), (std::vector<std::string>{"1", "2"}));
  ASSERT_TRUE(browser_.type(" mars", &why)) << why;
  EXPECT_EQ(shown_questions(), (std::vector<std::string>{"1"}));
  // Answers, hints and key words count, in the advanced bank too.
  eval("document.getElementById('search').value = ''; 0");
  ASSERT_TRUE(browser_.type("three", &why)) << why;
  EXPECT_EQ(shown_questions(), (std::vector<std::string>{"3"}));
  EXPECT_EQ(eval("document.querySelector('#advanced tbody tr:nth-child(3)').offsetParent !== "
                 "null"),
            true);
  ASSERT_TRUE(browser_.type("x", &why)) << why;
  EXPECT_EQ(shown_questions(), std::vector<std::string>{});
  EXPECT_EQ(eval("document.getElementById('search-count').textContent"), "0 of 18 questions shown");
}

TEST_F(SiteBrowserTest, WithoutJavaScriptEveryQuestionShowsAndNoSearchBoxDoesNothing) {
  std::string why;
  ASSERT_TRUE(browser_.set_scripts(false, &why)) << why;
  open("questions.html");
  EXPECT_EQ(shown_questions().size(), 18u);
  EXPECT_EQ(eval("getComputedStyle(document.getElementById('search-form')).display"), "none");
  EXPECT_EQ(eval("getComputedStyle(document.getElementById('warning')).display"), "block");
  open("index.html");
  EXPECT_EQ(eval("document.querySelectorAll('table.scores tbody tr').length"), 50);
}

TEST_F(SiteBrowserTest, BothPagesAreReadableOnAPhoneAndOnADesktop) {
  struct Screen {
    const char* name;
    int width;
    int height;
    bool phone;
  };
  for (const Screen& screen :
       {Screen{"phone", 390, 844, true}, Screen{"desktop", 1280, 800, false}}) {
    std::string why;
    ASSERT_TRUE(browser_.set_viewport(screen.width, screen.height, screen.phone, &why)) << why;
    for (const char* name : {"index.html", "questions.html"}) {
      SCOPED_TRACE(std::string(screen.name) + " " + name);
      open(name);
      // Nothing wider than the screen, no text too small to read.
      EXPECT_EQ(eval("document.documentElement.scrollWidth <= window.innerWidth"), true)
          << eval("document.documentElement.scrollWidth") << " > " << screen.width;
      EXPECT_EQ(eval("window.innerWidth"), screen.width);
      EXPECT_EQ(eval("Array.from(document.querySelectorAll('td, th, p, dd, dt, label'))"
                     ".every(e => parseFloat(getComputedStyle(e).fontSize) >= 14)"),
                true);
      std::string shot = shots_ + "/site-" + screen.name + "-" + name + ".png";
      int width = 0, height = 0;
      ASSERT_TRUE(browser_.screenshot(shot, &width, &height, &why)) << why;
      int scale = screen.phone ? 2 : 1;
      EXPECT_EQ(width, screen.width * scale);
      EXPECT_EQ(height, screen.height * scale);
    }
    // On a phone a question's answer stands under its text; on a desktop
    // beside it, in the same row.
    json tops = eval(
        "(() => { const r = document.querySelector('#regular tbody tr'); return "
        "[r.cells[1].getBoundingClientRect().top, r.cells[2].getBoundingClientRect().top]; })()");
    if (screen.phone)
      EXPECT_GT(tops[1].get<double>(), tops[0].get<double>());
    else
      EXPECT_EQ(tops[1].get<double>(), tops[0].get<double>());
  }
}

}  // namespace
