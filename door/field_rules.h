// The fields of the player and configuration tables as the door holds them:
// each field's length, the characters it may hold and its range, one table
// per table, in constants. The editor's forms take their lengths and
// character classes from here, and the door's record rules
// (record_rules.h) check stored records against the same tables. The
// question banks' fields are question_record.h's kQuestionFieldRules.
#pragma once

#include <cstddef>
#include <string_view>

// What a field's characters may be.
enum class FieldChars {
  kAny,           // every character
  kDigits,        // 0-9
  kNoLowerCase,   // every character but a-z: the form upper-cases them
  kCapitalsOnly,  // A-Z: the form takes letters only, upper-cased
};

struct FieldRule {
  const char* name;
  int length;
  FieldChars chars;
  int shortest = 0;  // fewest characters the form accepts
  // A number from lowest to highest (the empty value reads as 0), when
  // highest is above 0.
  int lowest = 0;
  int highest = 0;
  const char* const* choices = nullptr;  // the values allowed, when not null
};

inline constexpr const char* kOnOff[] = {"ON", "OFF", nullptr};

// userfile's twelve fields; the date as the door writes it (11/10/92).
inline constexpr FieldRule kUserfileFieldRules[] = {
    {"usernum", 8, FieldChars::kDigits},  {"username", 26, FieldChars::kAny},
    {"points", 10, FieldChars::kDigits},  {"alias", 20, FieldChars::kAny},
    {"prompt", 20, FieldChars::kAny},     {"xpertmode", 3, FieldChars::kAny},
    {"hint", 3, FieldChars::kAny},        {"letter", 3, FieldChars::kAny},
    {"question", 8, FieldChars::kDigits}, {"xpertquest", 8, FieldChars::kDigits},
    {"libnum", 8, FieldChars::kDigits},   {"date", 8, FieldChars::kAny},
};

// config's ten fields: the time limit and the number of questions 1 to 10,
// the local monitor and beeps ON or OFF.
inline constexpr FieldRule kConfigFieldRules[] = {
    {"BBS", 29, FieldChars::kAny},
    {"SysOp", 26, FieldChars::kAny},
    {"lomess", 40, FieldChars::kAny},
    {"Time", 2, FieldChars::kDigits, 0, 1, 10},
    {"example", 2, FieldChars::kDigits, 0, 1, 10},
    {"LocalM", 3, FieldChars::kCapitalsOnly, 0, 0, 0, kOnOff},
    {"LocalB", 3, FieldChars::kCapitalsOnly, 0, 0, 0, kOnOff},
    {"pt_hard", 3, FieldChars::kDigits},
    {"pt_med", 3, FieldChars::kDigits},
    {"pt_easy", 3, FieldChars::kDigits},
};

// The rule of field `name` in `rules`, for tables of constants: a name the
// rules lack reads past their end, which is no constant, so a constexpr
// table naming a field that is not there does not compile.
template <size_t N>
constexpr const FieldRule& field_rule(const FieldRule (&rules)[N], std::string_view name) {
  size_t i = 0;
  while (i < N && name != rules[i].name) ++i;
  return rules[i];
}
