// A table of calls: method, path pattern and handler. A pattern is '/'-separated segments, each a
// literal, "{name}" for any one segment (passed to the handler, in order), or a last "**" for
// whatever follows its slash (an empty rest included: "/a/**" takes "/a/" but not "/a"). When several patterns match a path, the one with the most
// literal segments wins, then the one with the most named segments: the order of the table does
// not matter. A method of "*" takes every method.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace jamgrid::server {

// The path of a request target, percent-decoded ('+' stays '+'; a broken escape stays as it is),
// as the table matches it.
inline std::string DecodeTargetPath(std::string_view target) {
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(target.size());
  for (size_t i = 0; i < target.size(); ++i) {
    if (target[i] == '%' && i + 2 < target.size() && hex(target[i + 1]) >= 0 && hex(target[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(target[i + 1]) * 16 + hex(target[i + 2])));
      i += 2;
      continue;
    }
    out.push_back(target[i]);
  }
  return out;
}

template <typename Handler>
class RouteTable {
 public:
  struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
  };

  struct Match {
    const Route* route = nullptr;          // the call, when the path and the method match
    const Route* any = nullptr;            // the call taking this path, whatever its method
    std::vector<std::string_view> params;  // the "{name}" segments of the path, in order
    bool pathKnown = false;                // some call takes this path, with another method
    std::string allow;                     // then: the methods it takes ("GET, PUT")
  };

  void Add(std::string method, std::string pattern, Handler handler) {
    Entry e;
    e.route = Route{std::move(method), std::move(pattern), std::move(handler)};
    for (std::string_view s : Split(e.route.pattern)) {
      if (s == "**") {
        e.rest = true;
        break;
      }
      const bool param = s.size() >= 2 && s.front() == '{' && s.back() == '}';
      e.segments.push_back({std::string(param ? std::string_view{} : s), param});
      (param ? e.named : e.literals) += 1;
    }
    entries.push_back(std::move(e));
  }

  Match Find(std::string_view method, std::string_view path) const {
    Match m;
    const std::vector<std::string_view> parts = Split(path);
    int bestScore = -1;
    int bestPathScore = -1;
    for (const Entry& e : entries) {
      std::vector<std::string_view> params;
      if (!Matches(e, parts, params)) continue;
      const int score = e.literals * 256 + e.named;
      if (e.route.method == "*" || e.route.method == method) {
        if (score > bestScore) {
          bestScore = score;
          m.route = &e.route;
          m.params = std::move(params);
        }
      }
      if (score > bestPathScore) {
        bestPathScore = score;
        m.any = &e.route;
        m.allow.clear();
      }
      if (score == bestPathScore) {
        if (!m.allow.empty()) m.allow += ", ";
        m.allow += e.route.method;
      }
    }
    m.pathKnown = bestPathScore >= 0;
    if (m.route) m.allow.clear();
    return m;
  }

  std::vector<Route> Routes() const {
    std::vector<Route> out;
    for (const Entry& e : entries) out.push_back(e.route);
    return out;
  }

  // "/a/b/" → "", "a", "b", ""; a path is split the same way as a pattern.
  static std::vector<std::string_view> Split(std::string_view path) {
    std::vector<std::string_view> parts;
    if (path.starts_with('/')) path.remove_prefix(1);
    while (true) {
      const size_t slash = path.find('/');
      parts.push_back(path.substr(0, slash));
      if (slash == std::string_view::npos) break;
      path.remove_prefix(slash + 1);
    }
    return parts;
  }

 private:
  struct Segment {
    std::string literal;
    bool param = false;
  };
  struct Entry {
    Route route;
    std::vector<Segment> segments;
    bool rest = false;
    int literals = 0;
    int named = 0;
  };

  static bool Matches(const Entry& e, const std::vector<std::string_view>& parts,
                      std::vector<std::string_view>& params) {
    if (e.rest ? parts.size() <= e.segments.size() : parts.size() != e.segments.size()) return false;
    for (size_t i = 0; i < e.segments.size(); ++i) {
      if (e.segments[i].param) {
        params.push_back(parts[i]);
      } else if (e.segments[i].literal != parts[i]) {
        return false;
      }
    }
    return true;
  }

  std::vector<Entry> entries;
};

}  // namespace jamgrid::server
