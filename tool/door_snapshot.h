// One consistent reading of the door's tables for the pages trivia-db
// writes about the game (the bulletin, the web site): every table it needs
// is opened for reading, under shared locks, before the first record is
// read, and closed after the last, so no writer can change one of them in
// between. The texts are the stored code page 437 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tool/commands.h"
#include "tool/scoreboard.h"

// What a caller of the game learns of the configuration record.
struct GameSettings {
  std::string board;      // BBS
  std::string time;       // minutes per question
  std::string questions;  // questions per game
  std::string pt_hard;
  std::string pt_med;
  std::string pt_easy;
};

// One question as a proof-reader reads it.
struct QuestionEntry {
  std::string number;              // the question's number (the stored text when foreign)
  std::vector<std::string> lines;  // the text's lines without their trailing blanks
  std::string answer;
  std::vector<std::string> hints;     // the non-blank ones
  std::vector<std::string> keywords;  // the non-blank ones
  std::string retries;                // "" in the advanced bank
  std::string difficulty;             // "1", "2", "3"; "" in the advanced bank
};

struct QuestionBank {
  bool present = false;  // the table exists in the directory
  size_t count = 0;
  std::vector<QuestionEntry> questions;  // in number order, when asked for
};

struct DoorSnapshot {
  GameSettings settings;
  std::vector<PlayerScore> players;
  QuestionBank regular;
  QuestionBank advanced;
};

// What to read besides the players and the configuration.
enum class BankReading { kNone, kCounts, kQuestions };

// Reads the snapshot from the tables of the current directory. 0 done;
// 1 the configuration table holds no record; 2 a table that cannot be
// read (missing, in use by a writer, damaged): said on io.err. A question
// bank whose table does not exist reads as absent, not as an error.
int read_door_snapshot(BankReading banks, DoorSnapshot* snapshot, Streams io);

// The number a question's stored Number shows: the stored form less the
// base, or the stored text itself when it is not in the stored form.
std::string shown_question_number(const std::string& stored);
