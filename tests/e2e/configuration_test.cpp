// The configuration screen in a real terminal: a SysOp initializes a fresh
// data directory, edits and saves the door's settings, and escapes from a
// second edit; after each step the record is read back through the table
// layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/menu_start.h"
#include "tests/support/data_dir.h"
#include "tests/support/tmux_session.h"

namespace {

using Record = std::vector<std::string>;

const Record kDefaults = {
    "Norvale BBS", "Orlen", "Beaming back to Norvale BBS", "2", "2", "ON", "ON", "900",
    "600",         "300"};

class ConfigurationTerminal : public ::testing::Test {
 protected:
  void start() {
    ASSERT_FALSE(dir.path().empty());
    ASSERT_TRUE(tmux.start(shell_quote(TRIVIA_EDITOR_PATH) + " qinit", dir.path()));
    ASSERT_TRUE(wait_for_main_menu(tmux)) << "no main menu\n" << tmux.capture_text();
  }

  void initialize() {
    tmux.send_keys({"I", "Enter"});
    ASSERT_TRUE(tmux.wait_for_text("YES/NO")) << tmux.capture_text();
    tmux.send_text("YES");
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("---[ Press ANY Key ]---")) << tmux.capture_text();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("Your Choice ??")) << tmux.capture_text();
  }

  // From the menu into the form; returns the screen as first shown.
  TmuxScreen open_form() {
    tmux.send_keys({"S", "Enter"});
    EXPECT_TRUE(tmux.wait_for_text("SysOp Configuration Screen")) << tmux.capture_text();
    EXPECT_TRUE(tmux.wait_for_text("PT - Easy:")) << tmux.capture_text();
    return tmux.capture();
  }

  void back_at_menu() { ASSERT_TRUE(tmux.wait_for_text("Your Choice ??")) << tmux.capture_text(); }

  void deletes(int count) { tmux.send_keys(std::vector<std::string>(size_t(count), "DC")); }

  // The one configuration record, the same through index "BBS" and in
  // file order.
  Record stored() {
    TableContents by_bbs = read_table(dir.table("config"), "BBS");
    TableContents physical = read_table(dir.table("config"), "Physical Index");
    EXPECT_TRUE(by_bbs.complete) << by_bbs.failure;
    EXPECT_TRUE(physical.complete) << physical.failure;
    EXPECT_EQ(by_bbs.records, physical.records);
    if (by_bbs.records.size() != 1) {
      ADD_FAILURE() << by_bbs.records.size() << " records";
      return {};
    }
    return by_bbs.records[0];
  }

  DataDir dir;
  TmuxSession tmux;
};

TEST_F(ConfigurationTerminal, EditSaveAndEscape) {
  start();
  initialize();

  TmuxScreen form = open_form();
  SCOPED_TRACE(form.dump());
  EXPECT_EQ(form.row_text(2).substr(27, 26), "SysOp Configuration Screen");
  EXPECT_EQ(form.pc_attr(2, 27), 0x1F);
  EXPECT_EQ(form.row_text(7).substr(15, 22), " BBS Name: Norvale BBS");
  EXPECT_EQ(form.pc_attr(7, 15), 0x17);
  EXPECT_EQ(form.pc_attr(7, 26), 0x5A);
  EXPECT_EQ(form.row_text(10).substr(26, 27), "Beaming back to Norvale BBS");
  EXPECT_EQ(form.row_text(17).substr(15, 14), "PT - Hard: 900");

  deletes(11);
  tmux.send_text("My Board");
  tmux.send_keys({"Down"});
  deletes(5);
  tmux.send_text("Zed");
  tmux.send_keys({"Down", "Down"});
  tmux.send_text("99");  // fills Time and moves on
  tmux.send_keys({"Down"});
  deletes(2);
  tmux.send_text("o1ff");  // upper-cased, the digit refused
  tmux.send_keys({"Down"});
  tmux.send_text("1");
  ASSERT_TRUE(tmux.wait_for([](const TmuxScreen& s) {
    return s.row_text(17).substr(26, 3) == "100";
  })) << tmux.capture_text();
  tmux.send_keys({"F10"});
  back_at_menu();
  Record saved = {"My Board", "Zed", "Beaming back to Norvale BBS", "99", "2", "OFF", "ON", "100",
                  "600",      "300"};
  EXPECT_EQ(stored(), saved);

  // Changes ended with Esc are not stored; the form shows the stored values.
  form = open_form();
  EXPECT_EQ(form.row_text(7).substr(26, 9), "My Board ");
  EXPECT_EQ(form.row_text(14).substr(26, 3), "OFF");
  tmux.send_text("XXXX");
  tmux.send_keys({"Down"});
  tmux.send_text("Q");
  ASSERT_TRUE(tmux.wait_for([](const TmuxScreen& s) {
    return s.row_text(8).substr(26, 3) == "Qed";
  })) << tmux.capture_text();
  tmux.send_keys({"Escape"});
  back_at_menu();
  EXPECT_EQ(stored(), saved);

  // A save that leaves the board's name (the key of index "BBS") as it is.
  form = open_form();
  EXPECT_EQ(form.row_text(7).substr(26, 9), "My Board ");
  tmux.send_keys({"Down", "End"});
  tmux.send_text("dy");
  ASSERT_TRUE(tmux.wait_for([](const TmuxScreen& s) {
    return s.row_text(8).substr(26, 5) == "Zeddy";
  })) << tmux.capture_text();
  tmux.send_keys({"F10"});
  back_at_menu();
  EXPECT_FALSE(tmux.capture().contains("ERROR")) << tmux.capture_text();
  saved[1] = "Zeddy";
  EXPECT_EQ(stored(), saved);
  tmux.send_keys({"E", "Enter"});
  int status = -1;
  ASSERT_TRUE(tmux.wait_exit(&status));
  EXPECT_EQ(stored(), saved);
}

TEST_F(ConfigurationTerminal, WithoutDataFilesTheScreenReportsTheFailedOpen) {
  start();
  tmux.send_keys({"S", "Enter"});
  ASSERT_TRUE(tmux.wait_for_text("DataBase OPEN Failure")) << tmux.capture_text();
  TmuxScreen s = tmux.capture();
  EXPECT_EQ(s.pc_attr(8, 30), 0x4F);
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("Your Choice ??")) << tmux.capture_text();
  tmux.send_keys({"E", "Enter"});
  int status = -1;
  ASSERT_TRUE(tmux.wait_exit(&status));
  EXPECT_FALSE(std::filesystem::exists(dir.file("CONFIG.DB")));
}

}  // namespace
