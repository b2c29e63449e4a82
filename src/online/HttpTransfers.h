#pragma once
// HTTP transfers over libcurl's multi interface. Poll() moves every transfer on without blocking;
// the frame loop calls it once per frame, so no thread of ours exists and a frame never waits on
// the network. TLS peer and host verification are always on.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jamgrid {

struct HttpRequest {
  std::string Method = "GET";  // "GET", "POST" or "PUT"
  std::string Url;
  std::string Body;                  // sent as it is with a POST or a PUT
  std::vector<std::string> Headers;  // "Name: value"
};

struct HttpSettings {
  // A transfer still running after this long ends with an error.
  double TimeoutSeconds = 30;
  // Certificates to trust instead of the system's; empty: the system's.
  std::string CaFile;
  // An answer (headers and body together) longer than this ends the transfer with an error, so a
  // runaway body never takes more memory than this; 0: no limit.
  size_t MaxAnswerBytes = 4 * 1024 * 1024;
};

struct HttpResponse {
  bool Done = false;
  std::string Error;  // the client's error text; empty when the transfer completed
  long Status = 0;    // the HTTP status, 0 when none arrived
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Headers;  // in arrival order
  // The value of the first header named `name`, matched without regard to case.
  std::optional<std::string> Header(std::string_view name) const;
};

class HttpTransfers {
 public:
  HttpTransfers();
  ~HttpTransfers();
  HttpTransfers(const HttpTransfers&) = delete;
  HttpTransfers& operator=(const HttpTransfers&) = delete;

  // Starts a transfer; its response turns Done on a later Poll. A request that cannot even be
  // started (a malformed address) is Done at once with its error.
  std::shared_ptr<const HttpResponse> Start(const HttpRequest& request, const HttpSettings& settings);
  // Moves every transfer on and finishes the completed ones. Never blocks.
  void Poll();
  size_t InFlight() const;
  // Closes the connections kept open for reuse; transfers in flight go on.
  void CloseIdleConnections();

 private:
  struct Transfer;
  void* multi = nullptr;  // CURLM
  std::vector<std::unique_ptr<Transfer>> transfers;
};

}  // namespace jamgrid
