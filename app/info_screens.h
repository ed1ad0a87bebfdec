// The support board's line, shown by the title and catalog screens and
// quoted by the message that asks to report a failed question add. Both
// macros are string literals so that message tables can splice them in.
#pragma once

// The support board's telephone number (13 characters).
#define APP_SUPPORT_PHONE "(555)555-0142"
// "Norvale BBS", a blank and the telephone number: 25 characters.
#define APP_SUPPORT_LINE "Norvale BBS " APP_SUPPORT_PHONE
