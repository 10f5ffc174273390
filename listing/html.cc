// The HTML fragment of the current echo record.
#include "listing/html.h"

#include "db/state.h"

namespace listing {

void show_html(platform::File&) {}

}  // namespace listing
