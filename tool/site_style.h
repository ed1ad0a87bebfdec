// The text of the site's stylesheet (style.css).
#pragma once

extern const char* const kSiteStylesheet;
