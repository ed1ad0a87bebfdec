// The encodings published question sets may put their texts in: HTML
// character references (the usual one), percent-encoding (RFC 3986) or
// base64, each for every text of a file. Pure functions over strings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class TextEncoding { kPlain, kHtml, kUrl, kBase64 };

// "html", "url" or "base64" (as --decode names them); false for anything
// else.
bool parse_text_encoding(const std::string& name, TextEncoding* encoding);
const char* text_encoding_name(TextEncoding encoding);

// Percent-decoding: %XX is the byte XX (either letter case); a "%" not
// followed by two hex digits stays. "+" is kept (RFC 3986 has no
// space-as-plus).
std::string decode_percent(std::string_view text);

// Base64 (RFC 4648, "+" and "/", "=" padding; no line breaks). False for
// any other text.
bool decode_base64(std::string_view text, std::string* bytes);

// The encoding every text of `texts` (a file's values) is in, when it is
// percent-encoding or base64 beyond doubt: url when no text holds a space
// and some hold "%20"; base64 when every non-empty text is base64 whose
// bytes are UTF-8 and some decoded text holds a space. kPlain otherwise.
TextEncoding detect_text_encoding(const std::vector<std::string_view>& texts);

// One text decoded from `encoding` (kHtml: its character references);
// false when base64 text is not base64.
bool decode_text(TextEncoding encoding, std::string_view text, std::string* decoded);
// decode_text for the many values of a file: *decoded is `text` itself
// when it holds nothing to decode (no "&" or "%"), else the text decoded
// into *buffer.
bool decode_text_view(TextEncoding encoding, std::string_view text, std::string* buffer,
                      std::string_view* decoded);
