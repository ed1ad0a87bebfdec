/*
 * Describes the four tables as constant data, with no code to run. Each schema at the end points
 * to a field list and an index list above it, and these arrays last as long as the program, so the
 * pointers stay valid.
 */
#include "door/schema.h"

namespace {

const char* const userfile_fields[] = {"usernum",   "username", "points", "alias",    "prompt",
                                       "xpertmode", "hint",     "letter", "question", "xpertquest",
                                       "libnum",    "date",     nullptr};
const char* const user_name_key[] = {"username", nullptr};
// Points lead the key and the user name follows, so users with equal points are still told apart.
const char* const user_points_key[] = {"points", "username", nullptr};
const char* const user_number_key[] = {"usernum", nullptr};
const IndexSchema userfile_indexes[] = {{"Name", user_name_key},
                                        {"Pts", user_points_key},
                                        {"Number", user_number_key},
                                        {nullptr, nullptr}};

const char* const config_fields[] = {"BBS",    "SysOp",   "lomess", "Time",    "example", "LocalM",
                                     "LocalB", "pt_hard", "pt_med", "pt_easy", nullptr};
const char* const config_bbs_key[] = {"BBS", nullptr};
const IndexSchema config_indexes[] = {{"BBS", config_bbs_key}, {nullptr, nullptr}};

const char* const question_fields[] = {
    "Number",  "Question1", "Question2", "Question3", "Question4", "Question5",
    "Answer1", "keyw1",     "keyw2",     "keyw3",     "keyw4",     "keyw5",
    "keyw6",   "retries",   "hint1",     "hint2",     "difflevel", nullptr};
const char* const number_key[] = {"Number", nullptr};
const char* const difficulty_key[] = {"difflevel", "Number", nullptr};
const IndexSchema question_indexes[] = {
    {"Number", number_key}, {"difficulty", difficulty_key}, {nullptr, nullptr}};

// The question fields without retries and difflevel, 17 less 2. Positions therefore differ from
// hint1 on: it is at index 14 there and 13 here.
const char* const advanced_fields[] = {
    "Number", "Question1", "Question2", "Question3", "Question4", "Question5", "Answer1", "keyw1",
    "keyw2",  "keyw3",     "keyw4",     "keyw5",     "keyw6",     "hint1",     "hint2",   nullptr};
const IndexSchema advanced_indexes[] = {{"Number", number_key}, {nullptr, nullptr}};

}  // namespace

// The number in each schema counts the fields without the closing null and must change with its
// list.
const TableSchema userfile_schema = {"userfile", userfile_fields, 12, userfile_indexes};
const TableSchema config_schema = {"config", config_fields, 10, config_indexes};
const TableSchema question_schema = {"question", question_fields, 17, question_indexes};
const TableSchema advanced_schema = {"advanced", advanced_fields, 15, advanced_indexes};

// Values pair with config_fields by position, so pt_hard gets 900, pt_med 600 and pt_easy 300; a
// field added there needs a value at the same place here.
const char* const config_defaults[] = {
    "Norvale BBS", "Orlen", "Beaming back to Norvale BBS", "2", "2", "ON", "ON", "900", "600",
    "300",         nullptr};
