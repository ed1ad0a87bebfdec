// How a character typed or pasted in UTF-8 goes into code page 437: its
// own code when the code page holds it, or else the plain text that stands
// for it. The mapping is sorted tables of characters and their plain
// texts, read by pure functions; the editor's typing and paste both use it.
// A character whose code would be a control byte (storable.h) has no
// equivalent.
#pragma once

// What a typed or pasted character becomes in the code page.
struct TypedChar {
  // The character's own code page code when it is above 0 (or that of the
  // code page's letter it is with further marks: ae with acute gives ae);
  // the no-break space never gets its code (255) here, it is typed as a
  // space.
  int code;
  // Otherwise, when not null: the ASCII text that stands for it ("" for a
  // character that shows nothing). Neither: the code page has no
  // equivalent.
  const char* plain;
};
TypedChar cp437_typed(char32_t ch);

// A letter followed by combining marks (text in decomposed form): the
// letter of the code page that the base letter and the mark make (e and
// the combining acute: e acute), or 0 when they make none. A mark that
// makes nothing is dropped and the letter keeps its other marks' result;
// cp437_plain_text then gives the bare letter of what is left.
char32_t cp437_compose(char32_t base, char32_t mark);

// True for a combining mark (Unicode general category Mn or Me).
bool cp437_combining_mark(char32_t ch);

// The plain text that stands for a typographic or other character code
// page 437 lacks: curly quotes and primes as ' or ", dashes and minus as
// -, the ellipsis as ..., spaces of other widths (the no-break space too)
// as a space, every Latin letter with marks the code page lacks as the
// letter without them (a ligature of two as both), and the like; "" for
// characters that show nothing (the zero-width ones, a combining mark on
// its own). Null when there is no such text. cp437_typed checks it
// before the code page itself only for the no-break space, which the code
// page holds (255) but which is meant as a space wherever it is typed or
// pasted.
const char* cp437_plain_text(char32_t ch);
