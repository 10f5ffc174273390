// A small echo list in the published layout, for the seeds of the targets
// that read the echo list and its index.
#pragma once

#include <string>

namespace fuzz {

inline std::string echo_list_entry(const std::string& tag) {
  return tag + "  " + tag.substr(0, 3) + "KEY\n"
         "The " + tag + " discussion echo\n"
         "First line of the description,\n"
         "  a line with Status: in it\n"
         "Origin: Fidonet                            Group: Z2\n"
         "Distribution: Zone 2 backbone\n"
         "Gateways: none\n"
         "Language: English\n"
         "# Nodes: 120 Volume: 40/week Rule File: " + tag.substr(0, 8) + ".RUL\n"
         "Flags: <Membership Req> <Read Only> <Real Names>\n"
         "Notes: Be nice\n"
         "Moderators: John Doe, 2:250/101, john@example.com\n"
         "    jane@example.com, Jane Roe, 2:250/102.3\n"
         "Last changed: 05-Jan-00 by Max Messenger, 2:250/1\n";
}

inline std::string echo_list() {
  return "Preface\nCopyright 2026\nTAG  KEY\n---------\n\f\n" + echo_list_entry("ALPHA") + "\n" +
         echo_list_entry("ZETA_TALK") + "\r\n" + echo_list_entry("OMEGA");
}

}  // namespace fuzz
