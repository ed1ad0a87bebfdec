// The static web site about the door: index.html (the board's name, the
// scoreboard of the top players, the size of each question bank, the
// settings of the game a caller cares about), with --with-questions also
// questions.html (every question with its answer, the SysOp's own
// proof-reading copy, searchable as one types), and one stylesheet. Every
// stored text is converted from the code page to UTF-8 and HTML-escaped.
// The pages are whole without JavaScript; only the search box needs it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tool/door_snapshot.h"
#include "tool/file_replace.h"

// Players on the scoreboard.
constexpr size_t kSiteTop = 50;

inline constexpr const char* kSiteIndex = "index.html";
inline constexpr const char* kSiteQuestions = "questions.html";
inline constexpr const char* kSiteStyle = "style.css";

// The files of the site for the snapshot (its question banks read in full
// when with_questions).
std::vector<NamedFile> site_files(const DoorSnapshot& snapshot, bool with_questions);

// Every name the site may write: what a directory may already hold for
// the site to be written over it.
std::vector<std::string> site_file_names();
