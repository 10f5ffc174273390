// Rule files sent to the list keeper and posted into the echo (see rules.h).
#include "mail/rules.h"

namespace mail {

int post_command() { return 0; }
int post_rules() { return 1; }
int submit_rules() { return 1; }
void touch_rulefile(std::string_view) {}

}  // namespace mail
