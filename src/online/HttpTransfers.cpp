/*
 * Runs HTTP requests on one curl multi handle and writes each outcome into a response shared with
 * the caller. Start configures an easy handle, puts its Transfer in a list and returns the
 * response at once; curl's callbacks fill in headers and body while Poll drives it. Poll also
 * detects finished transfers, records status and error, marks them Done and drops them from the
 * list, so progress depends on Poll being called repeatedly. The caller's pointer keeps the
 * response alive after its Transfer is gone.
 */
#include "online/HttpTransfers.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace jamgrid {

namespace {

// curl's global set-up has to come before its other calls; the flag makes later HttpTransfers
// objects skip it.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Makes "DATE" match "Date". The casts matter because std::tolower is undefined for negative char
// values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
  for (const auto& [n, v] : Headers)
    if (SameName(n, name)) return v;
  return std::nullopt;
}

// Held by unique_ptr so its address stays fixed when the list grows: curl keeps raw pointers to
// the object, its error buffer and its body.
struct HttpTransfers::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;  // the request body; curl reads it in place
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::shared_ptr<HttpResponse> response = std::make_shared<HttpResponse>();
  size_t maxAnswerBytes = 0;
  size_t answerBytes = 0;
  bool tooLarge = false;

  // False once the answer would pass the cap; curl then stops the transfer.
  bool Take(size_t n) {
    // Subtracting avoids overflow in the sum, and the first test keeps the subtraction from
    // wrapping. With a cap of 100 and 90 bytes taken, 10 more pass (90 > 90 is false) and 20 more
    // are refused (90 > 80).
    if (maxAnswerBytes > 0 && (n > maxAnswerBytes || answerBytes > maxAnswerBytes - n)) {
      tooLarge = true;
      return false;
    }
    answerBytes += n;
    return true;
  }

  // The easy handle must already be off the multi handle. It goes before the header list, which it
  // still refers to.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // Returning fewer bytes than were offered makes curl abort; tooLarge tells Poll why.
    if (!t->Take(size * count)) return 0;
    t->response->Body.append(data, size * count);
    return size * count;
  }
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->Take(size * count)) return 0;
    std::string_view line(data, size * count);
    // A new status line (after a redirect or a 100 Continue) starts the headers afresh.
    if (line.rfind("HTTP/", 0) == 0) {
      t->response->Headers.clear();
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
      // Only the first colon splits, so a time such as 08:49:37 in the value stays whole, and Trim
      // drops the line ending. The blank line closing the headers has no colon and is skipped.
      t->response->Headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return size * count;
  }
};

HttpTransfers::HttpTransfers() {
  GlobalInit();
  multi = curl_multi_init();
}

// Easy handles are detached before clearing the list frees them, and the multi handle goes last.
HttpTransfers::~HttpTransfers() {
  for (auto& t : transfers) curl_multi_remove_handle(static_cast<CURLM*>(multi), t->easy);
  transfers.clear();
  curl_multi_cleanup(static_cast<CURLM*>(multi));
}

std::shared_ptr<const HttpResponse> HttpTransfers::Start(const HttpRequest& request, const HttpSettings& settings) {
  auto t = std::make_unique<Transfer>();
  std::shared_ptr<const HttpResponse> answer = t->response;
  // Reports a failure through the response itself. The Transfer has not joined the list, so it is
  // freed on return while the answer survives.
  auto fail = [&](const std::string& why) {
    t->response->Error = why;
    t->response->Done = true;
    return answer;
  };
  t->easy = curl_easy_init();
  if (!t->easy) return fail("could not start an HTTP transfer");
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for its timeouts.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.CaFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, settings.CaFile.c_str());
  // Zero or less falls back to 30 seconds, since curl reads a zero timeout as no limit. A setting
  // of 2.5 becomes 2500 ms.
  const double seconds = settings.TimeoutSeconds > 0 ? settings.TimeoutSeconds : 30;
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(seconds * 1000));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(seconds * 1000));
  t->maxAnswerBytes = settings.MaxAnswerBytes;
  // A declared length past the cap is refused before any of the body arrives.
  if (settings.MaxAnswerBytes > 0)
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.MaxAnswerBytes));
  for (const std::string& h : request.Headers) t->headers = curl_slist_append(t->headers, h.c_str());
  if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  if (request.Method == "POST" || request.Method == "PUT") {
    // curl does not copy POSTFIELDS, so the Transfer keeps its own body; the explicit size lets
    // that body contain zero bytes.
    t->body = request.Body;
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    // A PUT sends its body the way a POST does; only the method's name differs.
    if (request.Method == "PUT") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
  } else if (request.Method != "GET") {
    return fail("unsupported HTTP method " + request.Method);
  }
  if (curl_multi_add_handle(static_cast<CURLM*>(multi), e) != CURLM_OK) return fail("could not queue an HTTP transfer");
  // Listed only once curl has accepted the handle, so Poll and the destructor can rely on listed
  // transfers being attached.
  transfers.push_back(std::move(t));
  return answer;
}

void HttpTransfers::Poll() {
  CURLM* m = static_cast<CURLM*>(multi);
  int running = 0;
  curl_multi_perform(m, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = std::find_if(transfers.begin(), transfers.end(), [&](const auto& t) { return t->easy == msg->easy_handle; });
    if (it == transfers.end()) continue;
    Transfer& t = **it;
    HttpResponse& r = *t.response;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.Status);
    // Covers both our own byte count and a declared length curl refused. It is tested first
    // because an abort from a callback would otherwise read as a plain write error.
    if (t.tooLarge || msg->data.result == CURLE_FILESIZE_EXCEEDED) {
      r.Error = "the answer is larger than " + std::to_string(t.maxAnswerBytes) +
                " bytes (httpMaxAnswerBytes); the transfer was stopped";
      r.Body.clear();
      r.Body.shrink_to_fit();
    } else if (msg->data.result != CURLE_OK) {
      // The buffer holds the more specific text; the fallbacks keep Error from staying empty,
      // which callers would take for success.
      r.Error = t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(msg->data.result));
      if (r.Error.empty()) r.Error = "HTTP transfer failed";
    }
    // An HTTP status such as 404 is still a completed transfer here, with Error empty; judging it
    // is left to the caller.
    r.Done = true;
    // Detaching invalidates msg and erasing destroys t, so everything needed from them is read
    // before this point.
    curl_multi_remove_handle(m, t.easy);
    transfers.erase(it);
  }
}

size_t HttpTransfers::InFlight() const { return transfers.size(); }

void HttpTransfers::CloseIdleConnections() {
  // The connection cache belongs to the multi handle: a new one starts with none. Transfers in
  // flight would be cut, so this waits until there are none.
  if (!transfers.empty()) return;
  curl_multi_cleanup(static_cast<CURLM*>(multi));
  multi = curl_multi_init();
}

}  // namespace jamgrid
