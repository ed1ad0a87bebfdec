// The power-cut file seam on plain files: what survives a cut and what a
// restore puts back.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "db/journal/file_io.h"
#include "tests/support/data_dir.h"
#include "tests/support/power_cut.h"

namespace {

// These tests drive plain files through file_io() with power_cut_io installed, then look at the
// same files with the system's own calls. A test lays its files down with put, arms a cut after a
// number of changes (0 for no cut), makes its calls and looks at what they report. Most then call
// restore, which takes the files back to what was durable at that point, and compare the result.
// The armed state and the installed seam are global to the process, so SetUp and TearDown bracket
// every test.
class PowerCutSeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    file_io_set(&power_cut_io);
  }
  void TearDown() override {
    // Runs even when an ASSERT has ended the test early, so an armed cut or the installed seam
    // doesn't leak into the next test.
    file_io_set(nullptr);
    power_cut_arm(0);
  }

  std::string at(const std::string& name) const { return dir.file(name); }
  // Writes a file with the system's services, outside the seam.
  void put(const std::string& name, const std::string& text) {
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the text
    // is in the file before the next call.
    std::ofstream(at(name), std::ios::binary) << text;
  }
  // A missing file reads as an empty string, so tests that care about existence ask there()
  // instead.
  std::string get(const std::string& name) {
    std::ifstream in(at(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool there(const std::string& name) { return std::filesystem::exists(at(name)); }
  // The default flags neither create nor truncate, so such an open isn't counted as a change.
  int open(const std::string& name, int flags = O_RDWR) {
    return file_io().open(at(name).c_str(), flags, 0644);
  }
  // Expects the full length back, which holds after a clean or torn cut too. A failed disk returns
  // -1, so that test calls the service directly.
  static void pwrite(int fd, const std::string& text, int64_t offset) {
    EXPECT_EQ(file_io().pwrite(fd, text.data(), int64_t(text.size()), offset),
              int64_t(text.size()));
  }
  static std::string pread_all(int fd) {
    // 64 bytes are enough for the files here, the longest being 14. A read error gives "<failed>",
    // which keeps it apart from an empty file.
    char buffer[64];
    int64_t n = file_io().pread(fd, buffer, sizeof buffer, 0);
    return n < 0 ? "<failed>" : std::string(buffer, size_t(n));
  }
  void restore() { EXPECT_EQ(power_cut_restore(), ""); }

  DataDir dir;
};

TEST_F(PowerCutSeamTest, OperationsAfterTheCutDoNothingButReadsStillWork) {
  put("F", "AAAAAAAA");
  // The change with the armed number still takes place and the cut follows it: "BB" below is
  // change 1, so it reaches the file.
  power_cut_arm(1);
  int fd = open("F");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(power_cut_operations(), 0) << "an open without O_CREAT or O_TRUNC changes nothing";
  pwrite(fd, "BB", 0);
  EXPECT_TRUE(power_cut_happened());
  EXPECT_EQ(pread_all(fd), "BBAAAAAA");
  EXPECT_NE(power_cut_last_operation().find("pwrite 2 at 0"), std::string::npos)
      << power_cut_last_operation();

  pwrite(fd, "CC", 2);
  // In the default mode a call after the cut reports success although it does nothing, so the code
  // under test carries on unaware.
  EXPECT_EQ(file_io().write(fd, "DD", 2), 2);
  EXPECT_EQ(file_io().truncate(fd, 1), 0);
  EXPECT_EQ(file_io().sync(fd), 0);
  EXPECT_EQ(file_io().remove(at("F").c_str()), 0);
  int made = open("NEW", O_RDWR | O_CREAT);
  EXPECT_GE(made, 0);
  EXPECT_EQ(file_io().close(made), 0);
  // Counted are "BB", "CC", "DD", the truncation, the removal and the creating open. The sync and
  // the closes are not, and counting goes on after the cut.
  EXPECT_EQ(power_cut_operations(), 6);
  EXPECT_EQ(pread_all(fd), "BBAAAAAA") << "nothing after the cut reached the file";
  EXPECT_EQ(file_io().close(fd), 0);
  EXPECT_TRUE(there("F"));
  EXPECT_FALSE(there("NEW"));

  restore();
  EXPECT_EQ(get("F"), "AAAAAAAA") << "the write at the cut was never synced";
}

TEST_F(PowerCutSeamTest, SyncedDataSurvivesAndUnsyncedDataIsUndone) {
  put("F", "AAAAAAAA");
  put("G", "GGGG");
  power_cut_arm(0);
  int f = open("F");
  int g = open("G");
  ASSERT_GE(f, 0);
  ASSERT_GE(g, 0);
  pwrite(f, "BB", 0);
  // This fixes the durable state of F at "BBAAAAAA"; the three later writes to it must vanish.
  ASSERT_EQ(file_io().sync(f), 0);
  pwrite(f, "CC", 2);
  // F has 8 bytes, so bytes 8 and 9 become a hole and the size is 10 + 4 = 14. The restore has to
  // shorten the file as well as put bytes back.
  pwrite(f, "EEEE", 10);  // grows the file over a hole
  ASSERT_EQ(file_io().seek(f, 6, SEEK_SET), 6);
  EXPECT_EQ(file_io().write(f, "DD", 2), 2);
  EXPECT_EQ(file_io().size(f), 14);
  ASSERT_EQ(file_io().truncate(g, 1), 0);  // synced, then grown and written again
  ASSERT_EQ(file_io().sync(g), 0);
  pwrite(g, "XYZ", 0);
  ASSERT_EQ(file_io().close(f), 0);
  ASSERT_EQ(file_io().close(g), 0);
  // Four writes to F, one truncation and one write to G; the two syncs don't count.
  EXPECT_EQ(power_cut_operations(), 6);
  EXPECT_FALSE(power_cut_happened());

  // A restore needs no cut to have happened: it drops whatever is unsynced at this moment.
  restore();
  EXPECT_EQ(get("F"), "BBAAAAAA");
  EXPECT_EQ(get("G"), "G");
}

TEST_F(PowerCutSeamTest, UnsyncedTruncationsComeBack) {
  put("F", "ABCDEFGH");
  power_cut_arm(0);
  int fd = open("F");
  ASSERT_GE(fd, 0);
  // F goes from "ABCDEFGH" to "ABC", then to 7 bytes with a hole at 3 and 4, then to "AB". The
  // lost tail must come back from what the seam saved, as the file no longer holds it.
  ASSERT_EQ(file_io().truncate(fd, 3), 0);
  pwrite(fd, "xy", 5);
  ASSERT_EQ(file_io().truncate(fd, 2), 0);
  EXPECT_EQ(file_io().close(fd), 0);
  // Truncating through the open flags is a change too, and it comes through a new descriptor. The
  // restore must still go back to the first state, not to "AB".
  int again = open("F", O_RDWR | O_TRUNC);
  ASSERT_GE(again, 0);
  EXPECT_EQ(file_io().size(again), 0);
  EXPECT_EQ(file_io().close(again), 0);
  restore();
  EXPECT_EQ(get("F"), "ABCDEFGH");
}

TEST_F(PowerCutSeamTest, ACreatedFileLastsOnlyOnceItsDirectoryIsSynced) {
  power_cut_arm(0);
  int fd = open("NEW", O_RDWR | O_CREAT | O_EXCL);
  ASSERT_GE(fd, 0);
  pwrite(fd, "data", 0);
  ASSERT_EQ(file_io().sync(fd), 0);
  ASSERT_EQ(file_io().close(fd), 0);
  restore();
  EXPECT_FALSE(there("NEW")) << "its data was synced, its directory entry was not";

  power_cut_arm(0);
  // O_EXCL makes this open fail if the first restore had left the file behind.
  fd = open("NEW", O_RDWR | O_CREAT | O_EXCL);
  ASSERT_GE(fd, 0);
  pwrite(fd, "data", 0);
  ASSERT_EQ(file_io().sync(fd), 0);
  // The argument is the path of a file; what gets synced is the directory that holds it.
  ASSERT_EQ(file_io().sync_directory(at("NEW").c_str()), 0);
  // Written after both syncs, so the file stays but ends again after its first 4 bytes.
  pwrite(fd, "more", 4);
  ASSERT_EQ(file_io().close(fd), 0);
  restore();
  EXPECT_EQ(get("NEW"), "data");
}

TEST_F(PowerCutSeamTest, ADirectorySyncCoversOnlyItsOwnDirectory) {
  std::filesystem::create_directory(at("sub"));
  power_cut_arm(0);
  int fd = open("sub/NEW", O_RDWR | O_CREAT);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(file_io().close(fd), 0);
  // OTHER doesn't exist: its path just names the parent directory. NEW lies one level down in sub,
  // so its entry stays unsynced.
  ASSERT_EQ(file_io().sync_directory(at("OTHER").c_str()), 0);
  restore();
  EXPECT_FALSE(there("sub/NEW"));
}

TEST_F(PowerCutSeamTest, ARemovedFileComesBackWithItsDurableContent) {
  put("F", "AAAA");
  power_cut_arm(0);
  int fd = open("F");
  ASSERT_GE(fd, 0);
  pwrite(fd, "ZZ", 0);  // never synced
  ASSERT_EQ(file_io().close(fd), 0);
  ASSERT_EQ(file_io().remove(at("F").c_str()), 0);
  EXPECT_FALSE(there("F"));
  // A new file of the same name, not made durable either.
  fd = open("F", O_RDWR | O_CREAT);
  ASSERT_GE(fd, 0);
  pwrite(fd, "new", 0);
  // Syncing the new file makes its data durable but not its name, so the old F must replace it on
  // restore.
  ASSERT_EQ(file_io().sync(fd), 0);
  ASSERT_EQ(file_io().close(fd), 0);
  restore();
  EXPECT_EQ(get("F"), "AAAA");

  // Arming again starts from the files as they are now, with F holding "AAAA".
  power_cut_arm(0);
  ASSERT_EQ(file_io().remove(at("F").c_str()), 0);
  ASSERT_EQ(file_io().sync_directory(at("F").c_str()), 0);
  restore();
  EXPECT_FALSE(there("F")) << "the removal was made durable";
}

TEST_F(PowerCutSeamTest, ACreationAtTheCutIsUndoneAndLaterOnesNeverHappen) {
  power_cut_arm(1);
  int fd = open("A", O_RDWR | O_CREAT);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(power_cut_happened());
  // B is never created on the disk, yet the caller gets a usable descriptor: writes to it report
  // success and reads find it empty.
  int late = open("B", O_RDWR | O_CREAT);
  ASSERT_GE(late, 0) << "a file opened after the cut still gives a descriptor";
  pwrite(late, "x", 0);
  EXPECT_EQ(pread_all(late), "");
  EXPECT_FALSE(there("B"));
  EXPECT_EQ(file_io().close(fd), 0);
  EXPECT_EQ(file_io().close(late), 0);
  restore();
  EXPECT_FALSE(there("A"));
}

TEST_F(PowerCutSeamTest, ATornWriteKeepsItsFirstHalf) {
  put("F", "AAAAAAAA");
  power_cut_arm(2, PowerCutMode::kTornWrite);
  int fd = open("F");
  ASSERT_GE(fd, 0);
  // Change 1 of 2, so it goes through whole; the write below is the one torn.
  pwrite(fd, "xx", 0);  // unsynced: undone
  EXPECT_FALSE(power_cut_happened());
  ASSERT_EQ(file_io().seek(fd, 2, SEEK_SET), 2);
  // Of 6 bytes at offset 2 only "123" lands, in bytes 2 to 4, though the call returns 6.
  EXPECT_EQ(file_io().write(fd, "123456", 6), 6);
  EXPECT_TRUE(power_cut_happened());
  EXPECT_TRUE(power_cut_tore());
  EXPECT_EQ(file_io().seek(fd, 0, SEEK_CUR), 8) << "the position moves past the whole write";
  EXPECT_EQ(pread_all(fd), "xx123AAA");
  EXPECT_EQ(file_io().close(fd), 0);
  restore();
  // The torn half outlives the restore without a sync, while the earlier "xx" is undone: "AA" +
  // "123" + "AAA".
  EXPECT_EQ(get("F"), "AA123AAA");
}

TEST_F(PowerCutSeamTest, ACutAtAnotherOperationTearsNothing) {
  put("F", "AAAA");
  power_cut_arm(1, PowerCutMode::kTornWrite);
  int fd = open("F");
  ASSERT_GE(fd, 0);
  // Tearing applies to writes; a truncation at the cut is done whole and then undone like any
  // unsynced change.
  ASSERT_EQ(file_io().truncate(fd, 2), 0);
  EXPECT_TRUE(power_cut_happened());
  EXPECT_FALSE(power_cut_tore());
  EXPECT_EQ(file_io().close(fd), 0);
  restore();
  EXPECT_EQ(get("F"), "AAAA");
}

TEST_F(PowerCutSeamTest, AFailedDiskRefusesEveryChangeAfterTheCut) {
  put("F", "AAAA");
  power_cut_arm(1, PowerCutMode::kDiskFails);
  int fd = open("F");
  ASSERT_GE(fd, 0);
  // The change at the cut still succeeds; refusals begin with the next one.
  pwrite(fd, "B", 0);
  EXPECT_TRUE(power_cut_happened());
  // Cleared first so that EIO can only come from the refused write.
  errno = 0;
  EXPECT_EQ(file_io().pwrite(fd, "C", 1, 1), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(file_io().write(fd, "C", 1), -1);
  EXPECT_EQ(file_io().sync(fd), -1);
  EXPECT_EQ(file_io().truncate(fd, 0), -1);
  EXPECT_EQ(file_io().remove(at("F").c_str()), -1);
  EXPECT_EQ(file_io().sync_directory(at("F").c_str()), -1);
  EXPECT_EQ(open("NEW", O_RDWR | O_CREAT), -1);
  int reader = open("F", O_RDONLY);
  EXPECT_GE(reader, 0) << "opening without creating still works";
  EXPECT_EQ(file_io().close(reader), 0);
  EXPECT_EQ(pread_all(fd), "BAAA");
  EXPECT_EQ(file_io().close(fd), 0);
  EXPECT_FALSE(there("NEW"));
}

TEST_F(PowerCutSeamTest, ChosenFilesKeepTheirUnsyncedData) {
  put("F.DB", "AAAA");
  put("F.JNL", "JJJJ");
  power_cut_arm(0);
  int db = open("F.DB");
  int journal = open("F.JNL");
  ASSERT_GE(db, 0);
  ASSERT_GE(journal, 0);
  pwrite(db, "B", 0);
  pwrite(journal, "K", 0);
  ASSERT_EQ(file_io().close(db), 0);
  ASSERT_EQ(file_io().close(journal), 0);
  // The function is asked per path, and true means the unsynced writes of that file stay. The
  // journal gets false and loses its "K".
  EXPECT_EQ(power_cut_restore([](const std::string& path) { return path.ends_with(".DB"); }), "");
  EXPECT_EQ(get("F.DB"), "BAAA");
  EXPECT_EQ(get("F.JNL"), "JJJJ");
}

TEST_F(PowerCutSeamTest, FilesOpenedBeforeArmingAreUndoneToo) {
  put("F", "AAAA");
  // SetUp has already installed the seam, so it sees this open before any arming. Arming must keep
  // track of descriptors already open, or the write below would not be undone.
  int fd = open("F");
  ASSERT_GE(fd, 0);
  power_cut_arm(0);
  pwrite(fd, "BB", 0);
  ASSERT_EQ(file_io().close(fd), 0);
  restore();
  EXPECT_EQ(get("F"), "AAAA");
}

}  // namespace
