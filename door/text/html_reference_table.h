// The tables behind the decoding of HTML character references, generated
// from the list browsers use (tools/gen_html_references.py writes
// html_reference_table.cpp; it is not edited by hand).
#pragma once

#include <cstddef>

// A named reference: its name after the "&", with its ";" when the name
// has one (a hundred or so old names are also known without it), and the
// UTF-8 text it stands for (one or two characters). Sorted by the bytes
// of the name.
struct HtmlNamedReference {
  const char* name;
  const char* text;
};
extern const HtmlNamedReference kHtmlNamedReferences[];
extern const size_t kHtmlNamedReferenceCount;

// A numeric reference that stands for another text than its code point
// (&#128; is the euro sign of the old Windows code page, &#0; the
// replacement character). Sorted by code.
struct HtmlNumericReplacement {
  char32_t code;
  const char* text;
};
extern const HtmlNumericReplacement kHtmlNumericReplacements[];
extern const size_t kHtmlNumericReplacementCount;

// The code points a numeric reference stands for nothing at all
// (control characters, noncharacters). Sorted.
extern const char32_t kHtmlDroppedCodePoints[];
extern const size_t kHtmlDroppedCodePointCount;
