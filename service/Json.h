// JSON strings of the answers: UTF-8 as it is, quotes, backslashes and
// control characters escaped.
#pragma once

#include <string>
#include <string_view>

namespace tabeliks::service {

void AppendJsonString(std::string& out, std::string_view utf8);

}  // namespace tabeliks::service
