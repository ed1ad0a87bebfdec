// The score bulletin a board shows its callers at logon: the door's title,
// the board's name and the top players (rank, alias or name, points, date
// last on) in a box, 80 columns wide and at most 24 rows high. Two forms:
// ANSI (code page 437 bytes, colour escape sequences, the box in the line
// characters of the editor's frames) and plain ASCII (printable ASCII and
// line ends only). Lines end in CR LF, as a board sends them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tool/scoreboard.h"

enum class BulletinFormat { kAnsi, kAscii };

constexpr size_t kBulletinDefaultTop = 10;
// The most players the box holds within 24 rows.
constexpr size_t kBulletinMostTop = 17;

// The bulletin's bytes for the board's name (code page 437) and the ranked
// players (at most kBulletinMostTop are shown). Every stored byte that a
// terminal would take for a control (0-31, 127) is shown as "?", so no
// stored text acts on a caller's terminal; the ASCII form also spells the
// upper half of the code page in ASCII.
std::string bulletin_text(const std::string& board, const std::vector<RankedPlayer>& players,
                          BulletinFormat format);
