// Format files: loading a template and rendering the current record with it.
#include "listing/format.h"

#include "db/state.h"

namespace listing {

int load_format(std::string_view) { return 1; }

void show_format(platform::File&) {}

}  // namespace listing
