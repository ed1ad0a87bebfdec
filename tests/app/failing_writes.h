// Makes the table layer's .DB writes fail when the bytes written contain a
// chosen text, so that a screen meets a failed add or update.
#pragma once

#include <string>

// From now on every .DB write whose bytes contain `text` fails (and writes
// nothing); an empty text puts the system's file services back.
void fail_db_writes_containing(const std::string& text);
