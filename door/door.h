// The door's data rules (door/), the layer's main header: what the door
// game's four tables hold and what a value must be to be stored there, as
// plain records, tables of constants and pure functions; no globals, no
// screen. Both the editor (app/) and trivia-db (tool/) store and check the
// door's data through it, so a question is built and numbered, and a record
// judged, the same way by both.
//
//   schema.h           the four tables: fields, indexes, the default
//                      configuration record
//   field_rules.h      the player and configuration fields: lengths,
//                      characters, ranges (the editor's forms take theirs)
//   decimal.h          numbers as decimal text
//   question_number.h  the stored form of question numbers, the next free
//                      number, the rules for a given number
//   question_record.h  a question's fields and the one function from what a
//                      person gives to the record the add form stores
//   record_rules.h     the rules every record of the four tables keeps
//                      (lengths, characters, ranges, numbers once each)
//   question_search.h  the search of a bank by words
//   player_ranking.h   the players by points and by name
//
// It may include door/text (the code page), the table layer (db/table/
// table.h, for reading a bank's numbers) and the C++ library; nothing of
// ui/ or app/, nothing of the index engine.
//
// One result convention: a rule answers with a value (true when a value is
// accepted; a fault, or a list of problems, empty when there is none); a
// function that reads a table returns 1 found / done, 0 none, -1 failed.
#pragma once

#include "door/decimal.h"
#include "door/field_rules.h"
#include "door/player_ranking.h"
#include "door/question_number.h"
#include "door/question_record.h"
#include "door/question_search.h"
#include "door/record_rules.h"
#include "door/schema.h"
