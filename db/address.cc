// The shared FidoNet address parser (see address.h).
#include "db/address.h"

#include <cstdint>

namespace db {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int parse_address(const Config& cfg, std::string_view text, Node& node) {
  // A C string handed over with its terminator ends there.
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);

  // Read the configured zone first: the node being filled may be the
  // configuration's ListKeeper itself.
  const uint16_t configured_zone = cfg.ListKeeper.zone;
  node.zone = node.net = node.node = node.point = 0;
  if (text.empty()) return 0;

  node.zone = configured_zone;
  set_text(node.domain, "");

  if (is_letter(text[0])) {
    set_text(node.domain, text.substr(0, sizeof node.domain - 1));
    return 0;
  }

  if (size_t dot = text.find('.'); dot != std::string_view::npos) {
    uint32_t point = 0;
    for (size_t i = dot + 1; i < text.size() && is_digit(text[i]); ++i)
      point = point * 10 + static_cast<uint32_t>(text[i] - '0');
    node.point = static_cast<uint16_t>(point);
  }

  if (size_t at = text.find('@'); at != std::string_view::npos)
    set_text(node.domain, text.substr(at + 1, sizeof node.domain - 1));

  uint32_t value = 0;
  for (size_t i = 0;; ++i) {
    char c = i < text.size() ? text[i] : '\0';
    if (is_digit(c)) {
      value = value * 10 + static_cast<uint32_t>(c - '0');
    } else if (c == ':') {
      node.zone = static_cast<uint16_t>(value);
      value = 0;
    } else if (c == '/') {
      node.net = static_cast<uint16_t>(value);
      value = 0;
    } else if (c == '\0' || c == '\n' || c == '\r' || c == ' ' || c == '.' || c == '@') {
      node.node = static_cast<uint16_t>(value);
      return 0;
    } else if (c == '\x01') {
      return 1;
    }
  }
}

}  // namespace db
