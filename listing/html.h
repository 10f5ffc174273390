// The HTML fragment of one echo record: a paragraph with a named anchor and a
// table, to be collected into a web page of echoes.
#pragma once

#include "db/records.h"
#include "platform/platform.h"

namespace listing {

// Writes the fragment for `echo`. Record text is HTML-escaped.
void show_html(const db::v3echo& echo, platform::File& out);

}  // namespace listing
