/*
 * Wraps the headless backend in one that copies the screen before each read without a time limit,
 * and hands the copies to the tests in the order they were taken. The list of shots, the hook and
 * the wrapping backend are shared state of this file, so installing the screen again starts a new
 * record. The fixture installs it before entering its directory and unhooks it after the test. The
 * file helpers below work on raw bytes, past the table layer.
 */
#include "tests/app/app_dir_fixture.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "app/messages.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/platform.h"
#include "ui/screen/screen.h"

namespace {

std::vector<ScreenShot> shots;
PlatformBackend recording;
std::function<void(const ScreenShot&)> wait_hook;

uint16_t recording_read_key(int timeout_ms) {
  // Timeouts from 0 up pass straight through; a negative one means waiting without limit and
  // leaves a shot.
  if (timeout_ms >= 0) return headless_backend()->read_key(timeout_ms);
  ScreenShot shot;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) shot.cells.push_back(scr_read_cell(row, col));
  shot.cursor_row = cur_row();
  shot.cursor_col = cur_col();
  // The hook runs before the read, so a key it pushes can answer this very wait; shot.key is still
  // 0 then.
  if (wait_hook) wait_hook(shot);
  shot.key = headless_backend()->read_key(timeout_ms);
  shots.push_back(shot);
  return shot.key;
}

}  // namespace

std::string ScreenShot::text(int row, int col, int count) const {
  std::string text;
  for (int i = 0; i < count; ++i) text.push_back(char(ch(row, col + i)));
  return text;
}

std::string ScreenShot::row(int row) const {
  std::string line = text(row, 0, 80);
  size_t begin = line.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return line.substr(begin, line.find_last_not_of(' ') - begin + 1);
}

int ScreenShot::attr(int row, int col) const {
  if (row < 0 || row >= 25 || col < 0 || col >= 80) return -1;
  // Row 8, column 24 is cell 8 * 80 + 24 = 664; a cell 0x4F41 gives 0x4F.
  return cells[size_t(row * 80 + col)] >> 8;
}

int ScreenShot::ch(int row, int col) const {
  if (row < 0 || row >= 25 || col < 0 || col >= 80) return -1;
  return cells[size_t(row * 80 + col)] & 0xFF;
}

void install_recording_screen() {
  headless_install();
  recording = *headless_backend();
  recording.name = "recording headless";
  recording.read_key = recording_read_key;
  platform_set_backend(&recording);
  shots.clear();
  wait_hook = nullptr;
}

void on_key_wait(std::function<void(const ScreenShot&)> hook) {
  wait_hook = std::move(hook);
}

const std::vector<ScreenShot>& key_wait_screens() {
  return shots;
}

void AppDirTest::SetUp() {
  HeadlessTest::SetUp();
  install_recording_screen();
  ASSERT_TRUE(dir_.enter());
  app_register_messages();
}

void AppDirTest::TearDown() {
  msg_set_table(nullptr);
  platform_set_backend(nullptr);
}

const ScreenShot& AppDirTest::last_screen() {
  // Static because the function returns a reference; the cells are grey blanks.
  static const ScreenShot empty{std::vector<uint16_t>(25 * 80, 0x0720), 0};
  EXPECT_FALSE(shots.empty()) << "the program never waited for a key";
  return shots.empty() ? empty : shots.back();
}

FileBytes file_bytes(const std::string& path) {
  FileBytes result;
  std::ifstream in(path, std::ios::binary);
  if (!in) return result;
  result.exists = true;
  result.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return result;
}

bool damage_index_page(const std::string& index_file, const std::function<bool()>& damaged) {
  FileBytes original = file_bytes(index_file);
  auto write = [&](const std::vector<char>& bytes) {
    std::ofstream(index_file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
  };
  // Each round starts from the original bytes, so a single page is damaged at a time; page 0 stays
  // whole.
  for (size_t page = 512; page < original.bytes.size(); page += 512) {
    std::vector<char> bytes = original.bytes;
    for (size_t i = page; i < page + 512 && i < bytes.size(); ++i) bytes[i] = char(0xFF);
    write(bytes);
    if (damaged()) return true;
  }
  write(original.bytes);
  return false;
}
