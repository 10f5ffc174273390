// The configuration record of a run and its file BRINDLE.CFG in the current
// directory: defaults, loading and saving. The full-screen editor lives in
// ui/config_editor.
#pragma once

#include <cstdint>
#include <functional>

#include "db/records.h"

namespace db {

constexpr const char* kConfigFile = "BRINDLE.CFG";
// The new record's name until it takes BRINDLE.CFG's place.
constexpr const char* kConfigWorkFile = "BRINDLE.NCF";

// The built-in FidoNet addresses of the moderator identity and of the list
// keeper, used until the moderator sets real ones in the editor.
struct DefaultAddress {
  uint16_t zone, net, node;
};
constexpr DefaultAddress kDefaultModeratorAddress = {1, 105, 42};
constexpr DefaultAddress kDefaultListKeeperAddress = {1, 1, 10};

// A configuration record holding the defaults.
Config default_config();

// Fills `cfg`: defaults, then BRINDLE.CFG over them (a shorter file fills only
// its length). A missing file is created with the defaults and `on_created`
// runs (the editor, when there is one); a result of it that ends the run
// (base::end_run) is returned at once. Returns 0, or 1 when the file can be
// neither opened nor created. A wrong version prints "Need to update files
// with upgrade2" and ends the run with 1 (base::end_run).
int load_config(Config& cfg, const std::function<int()>& on_created = {});

// Clears `cfg` and reads BRINDLE.CFG again, then SubmitFrom = ListKeeper.
// Returns 1 without reading when the file cannot be opened.
int reload_config(Config& cfg);

// Writes the whole 4567-byte record `cfg` to BRINDLE.CFG anew, through the
// durable replace; true on success. A failure is reported on the console and
// in the log, BRINDLE.CFG stays as it was and the run ends with a non-zero
// code.
// BRINDLE.CFG is only read and written as a regular file.
bool save_config(const Config& cfg);

}  // namespace db
