// The support board's line, shown on the title and catalog screens and in
// the message that asks the operator to report a failed question add:
// "Norvale BBS", a blank and the board's telephone number, 25 characters.
#pragma once

constexpr const char* kSupportLine = "Norvale BBS (555)555-0142";
