// libFuzzer target for the server's routing of outside input: a request target is decoded and
// matched against a table shaped like the server's (literals, {name} segments, a "**" rest). The
// first byte picks the method; the rest is the target. A match must agree with its pattern: as many
// params as named segments, each one a segment of the decoded path, and no Allow list beside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RouteTable.h"

using namespace jamgrid::server;

namespace {

struct Call {
  int named;  // {name} segments in its pattern
};

const RouteTable<Call>& Table() {
  static const RouteTable<Call> table = [] {
    RouteTable<Call> t;
    t.Add("GET", "/robots.txt", {0});
    t.Add("GET", "/", {0});
    t.Add("POST", "/analytics", {0});
    t.Add("*", "/leaderboard/**", {0});
    t.Add("*", "/games/v1/**", {0});
    t.Add("GET", "/games/v1/saves/{name}", {1});
    t.Add("GET", "/games/v1/saves/{name}/data", {1});
    t.Add("PUT", "/games/v1/saves/{name}/data", {1});
    t.Add("POST", "/games/v1/leaderboards/{id}/scores", {1});
    t.Add("POST", "/a/{x}/{y}", {2});
    return t;
  }();
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  static const char* METHODS[] = {"GET", "POST", "PUT", "DELETE", "HEAD", "PATCH"};
  const std::string method = METHODS[bytes[0] % 6];
  const std::string target(reinterpret_cast<const char*>(bytes + 1), size - 1);
  const std::string path = DecodeTargetPath(target.substr(0, target.find('?')));
  if (path.size() > target.size()) std::abort();
  const auto m = Table().Find(method, path);
  if (m.route) {
    if (!m.pathKnown || !m.allow.empty() || m.any == nullptr) std::abort();
    if (static_cast<int>(m.params.size()) != m.route->handler.named) std::abort();
    for (std::string_view p : m.params) {
      if (p.find('/') != std::string_view::npos) std::abort();
      if (p.data() < path.data() || p.data() + p.size() > path.data() + path.size()) std::abort();
    }
  } else if (m.pathKnown && m.allow.empty()) {
    std::abort();
  }
  return 0;
}
