// The server's own view of a request and its answer, so the rules can be tested and fuzzed
// without a socket.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace jamgrid::server {

struct HttpAnswer {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace jamgrid::server
