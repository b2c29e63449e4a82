#pragma once
// The one way the game sends HTTP requests with text bodies: a GET, or a POST of a JSON text,
// completed in the background of the frame loop and answered through a pair of callbacks on a
// later frame, never inside the call. Every transfer ends after TimeoutSeconds at the latest, in
// its failure callback.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "online/HttpTransfers.h"

namespace jamgrid {

class NetworkManager : public engine::Component {
 public:
  using RequestSuccessDelegate = std::function<void(const std::string& response)>;
  using RequestFailDelegate = std::function<void(const std::string& error)>;

  // Settings ("httpTimeoutSeconds", "caFile", "httpMaxAnswerBytes").
  static double TimeoutSeconds;
  static std::string CaFile;
  static size_t MaxAnswerBytes;

  // The single manager; the first access creates the object "NetworkManager" in the online engine.
  static NetworkManager& Instance();
  static NetworkManager* Existing() { return instance; }

  ~NetworkManager() override;
  void Awake() override;
  void Update() override;

  void SendGetRequest(const std::string& url, RequestSuccessDelegate successDel, RequestFailDelegate failDel);
  void SendPostRequest(const std::string& url, const std::string& postJson, RequestSuccessDelegate successDel,
                       RequestFailDelegate failDel);

  // A raw transfer with its status and headers, for callers that need more than the body (the
  // clock reads the Date header). Polled with the rest.
  std::shared_ptr<const HttpResponse> Fetch(const HttpRequest& request);
  // Any request (a PUT, headers of its own); `done` gets the whole response on a later frame,
  // whatever its status, so the caller tells refusals apart.
  using ResponseDelegate = std::function<void(const HttpResponse& response)>;
  void Send(const HttpRequest& request, ResponseDelegate done);
  size_t InFlight() const { return transfers.InFlight(); }
  // Closes kept-alive connections when nothing is in flight (a server about to stop need not
  // wait for them).
  void CloseIdleConnections() { transfers.CloseIdleConnections(); }

 private:
  engine::Task SendGetRequestEnum(std::string url, RequestSuccessDelegate successDel, RequestFailDelegate failDel);
  engine::Task SendPostRequestEnum(std::string url, std::string postJson, RequestSuccessDelegate successDel,
                                   RequestFailDelegate failDel);
  engine::Task SendEnum(HttpRequest request, ResponseDelegate done);
  static void Answer(const HttpResponse& response, const RequestSuccessDelegate& successDel,
                     const RequestFailDelegate& failDel);

  static NetworkManager* instance;
  HttpTransfers transfers;
};

// Waits, frame by frame, until `response` is done; always resumes on a later frame than the one
// it was started in.
engine::Task WaitForResponse(const std::shared_ptr<const HttpResponse>& response);

// The error text of a finished response as the game's callers see it: the client's error, or the
// HTTP status when the server refused the request; empty on success.
std::string ResponseError(const HttpResponse& response);

}  // namespace jamgrid
