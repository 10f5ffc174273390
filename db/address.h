// Turning typed or read FidoNet address text ("2:250/101.3@fidonet") into the
// address fields of a Node. Every place that accepts an address uses this one
// parser so that they all agree on the missing-zone rule and on what is
// skipped.
#pragma once

#include <string_view>

#include "db/records.h"

namespace db {

// Fills zone, net, node, point and domain of `node` from `text`; name and
// email are left alone. `node` may be a node of `cfg` itself.
// - An empty text gives all four numbers 0 (the domain is kept).
// - An address without a zone gets the zone of cfg.ListKeeper.
// - A text beginning with a letter is a domain name only (up to 23
//   characters); the numbers stay 0 apart from the zone.
// - ".n" gives the point, "@name" the domain (up to 23 characters).
// - Digits, ":" (zone) and "/" (net) build the address; the end of the text,
//   a line end, a blank, "." or "@" finishes the node number; any other
//   character is skipped.
// Returns 0, or 1 when the scan meets a character of code 1.
int parse_address(const Config& cfg, std::string_view text, Node& node);

}  // namespace db
