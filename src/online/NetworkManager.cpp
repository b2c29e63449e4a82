/*
 * Sends HTTP requests from a component on the engine's frame loop and hands the answers to
 * callbacks. Each Send method starts a task that fetches, waits in WaitForResponse and then
 * reports, while Update polls the shared transfers so that the awaited responses can turn Done.
 * Answer splits outcomes into success and failure, whereas SendEnum passes the whole response on
 * unjudged. An engine must be set before the first Instance call, which otherwise throws.
 */
#include "online/NetworkManager.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "online/OnlineEngine.h"

namespace jamgrid {

namespace {
engine::Engine* onlineEngine = nullptr;
}

void SetOnlineEngine(engine::Engine* e) { onlineEngine = e; }
engine::Engine* OnlineEngine() { return onlineEngine; }

double NetworkManager::TimeoutSeconds = 30;
std::string NetworkManager::CaFile;
// Taken from HttpSettings so the two defaults cannot drift apart.
size_t NetworkManager::MaxAnswerBytes = HttpSettings{}.MaxAnswerBytes;
NetworkManager* NetworkManager::instance = nullptr;

NetworkManager& NetworkManager::Instance() {
  if (instance) return *instance;
  if (!onlineEngine) throw std::logic_error("NetworkManager used before SetOnlineEngine");
  engine::SceneObject* object = onlineEngine->GetScene().CreateObject("NetworkManager");
  object->SetDontDestroyOnLoad(true);
  instance = object->AddComponent<NetworkManager>();
  return *instance;
}

// Clears the pointer only if it still names this object, so a later Instance creates a new manager
// instead of returning a dead one.
NetworkManager::~NetworkManager() {
  if (instance == this) instance = nullptr;
}

void NetworkManager::Awake() { instance = this; }

void NetworkManager::Update() {
  transfers.Poll();
  // A transfer is polled frame by frame; a still screen must not put the loop to sleep meanwhile.
  if (transfers.InFlight() > 0) GetEngine().RequestFrame();
}

std::shared_ptr<const HttpResponse> NetworkManager::Fetch(const HttpRequest& request) {
  // The settings are read for each request, so a change affects transfers started later, not those
  // in flight.
  return transfers.Start(request, HttpSettings{.TimeoutSeconds = TimeoutSeconds, .CaFile = CaFile, .MaxAnswerBytes = MaxAnswerBytes});
}

void NetworkManager::SendGetRequest(const std::string& url, RequestSuccessDelegate successDel,
                                    RequestFailDelegate failDel) {
  StartTask(SendGetRequestEnum(url, std::move(successDel), std::move(failDel)));
}

void NetworkManager::SendPostRequest(const std::string& url, const std::string& postJson,
                                     RequestSuccessDelegate successDel, RequestFailDelegate failDel) {
  StartTask(SendPostRequestEnum(url, postJson, std::move(successDel), std::move(failDel)));
}

// The strings and callbacks are taken by value because the task outlives the call that started it;
// references could dangle after the first co_await.
engine::Task NetworkManager::SendGetRequestEnum(std::string url, RequestSuccessDelegate successDel,
                                                RequestFailDelegate failDel) {
  HttpRequest request;
  request.Url = url;
  // Named, not a temporary inside a co_await (GCC 12 freed those early): the task holds it.
  const std::shared_ptr<const HttpResponse> response = Fetch(request);
  co_await WaitForResponse(response);
  Answer(*response, successDel, failDel);
}

engine::Task NetworkManager::SendPostRequestEnum(std::string url, std::string postJson,
                                                 RequestSuccessDelegate successDel, RequestFailDelegate failDel) {
  // std::string holds the UTF-8 bytes as they are, without a byte-order mark.
  HttpRequest request{.Method = "POST", .Url = url, .Body = postJson, .Headers = {"Content-Type: application/json"}};
  const std::shared_ptr<const HttpResponse> response = Fetch(request);
  co_await WaitForResponse(response);
  Answer(*response, successDel, failDel);
}

void NetworkManager::Send(const HttpRequest& request, ResponseDelegate done) {
  StartTask(SendEnum(request, std::move(done)));
}

engine::Task NetworkManager::SendEnum(HttpRequest request, ResponseDelegate done) {
  const std::shared_ptr<const HttpResponse> response = Fetch(request);
  co_await WaitForResponse(response);
  // No check of Error or Status: the delegate also receives failed transfers and must look at
  // both.
  if (done) done(*response);
}

void NetworkManager::Answer(const HttpResponse& response, const RequestSuccessDelegate& successDel,
                            const RequestFailDelegate& failDel) {
  const std::string error = ResponseError(response);
  if (error.empty()) {
    if (successDel) successDel(response.Body);
  } else if (failDel) {
    failDel(error);
  }
}

engine::Task WaitForResponse(const std::shared_ptr<const HttpResponse>& response) {
  // The caller's frame holds the response until this returns.
  const HttpResponse* r = response.get();
  // Waiting one frame first keeps callbacks out of the sending call even when Start failed and the
  // response is Done already.
  co_await engine::NextFrame();
  co_await engine::Until([r] { return r->Done; });
}

// The transfer's own error wins over the status. With no such error, 404 gives "HTTP status 404",
// while 302 or 200 gives an empty text and so counts as success.
std::string ResponseError(const HttpResponse& response) {
  if (!response.Error.empty()) return response.Error;
  if (response.Status >= 400) return "HTTP status " + std::to_string(response.Status);
  return "";
}

}  // namespace jamgrid
