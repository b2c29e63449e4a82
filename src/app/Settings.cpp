/*
 * Gathers the program's settings from defaults, a JSON file and KEY=VALUE options, checks them and
 * hands them to the classes that use them. One table, built in Rules, ties a key's name to the
 * check that stores it, and both the file and the options go through Settings::Set to reach it.
 * ResolveSettings applies the file first and the options after, so an option overrides the file.
 * Bad values become warnings and cost one key, while a missing named file or a malformed option
 * stops the start. Nothing takes effect until InstallSettings copies the result into the static
 * fields of the online and service classes.
 */
#include "app/Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "online/DailyPuzzleManager.h"
#include "online/GameServiceManager.h"
#include "online/NetworkManager.h"
#include "services/ReviewPopupManager.h"
#include "engine/platform/UrlOpener.h"
#include "online/TimeManager.h"
#include "online/UserController.h"
#include "services/PlatformDependent.h"

namespace jamgrid {

namespace {

// Named because these two keys are used twice: in the table of rules, and in LoadSettingsFile,
// which keeps their values out of its warnings.
constexpr const char* APP_KEY = "leaderboardAppKey";
constexpr const char* ATTRIBUTION_KEY = "attributionKey";

// "http://host[:port]" or "https://..."; a trailing slash is dropped. `withPath` allows a path.
bool CheckAddress(const std::string& key, std::string value, bool withPath, std::string& out, std::string* error) {
  while (!value.empty() && value.back() == '/') value.pop_back();
  const bool scheme = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
  // Without "://" this wraps round to a small number, which does no harm: both uses below test
  // `scheme` first.
  const size_t hostStart = value.find("://") + 3;
  const bool host = scheme && value.size() > hostStart && value[hostStart] != '/';
  const bool badChar = value.find_first_of(" \t\r\n?#") != std::string::npos;
  const bool path = scheme && value.find('/', hostStart) != std::string::npos;
  if (!scheme || !host || badChar || (path && !withPath)) {
    if (error)
      *error = key + " must be an http:// or https:// address" + std::string(withPath ? "" : " without a path") +
               ", such as https://example.com, not \"" + value + "\"";
    return false;
  }
  // Written after all checks have passed, so a refused address leaves the old one in place.
  out = value;
  return true;
}

// What a key's JSON value may be besides a text: a number or true/false.
enum class Kind { Text, Number, Flag };

// Checks a key's text form and stores it in the settings; false, with the reason, leaves them as
// they were.
using Setter = std::function<bool(Settings&, const std::string& key, const std::string& value, std::string* why)>;

// The setter takes text whatever the JSON kind was; `kind` tells the file loader which other JSON
// type it may turn into text.
struct KeyRule {
  std::string name;
  Kind kind;
  Setter set;
};

// The returned function holds a pointer to the member, not to an object, so one rule serves
// whichever Settings it is given. With `mayBeEmpty`, "" clears the field instead of being refused
// as an address.
Setter Address(std::string Settings::*field, bool withPath, bool mayBeEmpty = false) {
  return [=](Settings& s, const std::string& key, const std::string& value, std::string* why) {
    if (mayBeEmpty && value.empty()) {
      (s.*field).clear();
      return true;
    }
    return CheckAddress(key, value, withPath, s.*field, why);
  };
}

// A number above `above` and at most `atMost`, in `unit`; a whole number when the field is an
// integer (a byte count, say: {"httpMaxAnswerBytes", Kind::Number, Number(&Settings::..., 0, 1e9, "bytes")}).
template <typename T>
Setter Number(T Settings::*field, double above, double atMost, const std::string& unit) {
  return [=](Settings& s, const std::string& key, const std::string& value, std::string* why) {
    // strtod reports overflow through errno and does not reset it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // For an integer field the number must survive the trip through int64_t: 10.5 comes back as 10
    // and is refused.
    const bool whole = !std::is_integral_v<T> || number == static_cast<double>(static_cast<int64_t>(number));
    // The empty text needs its own test, as strtod then stops at the terminator and *end looks
    // fine. The lower bound is exclusive and the upper inclusive: with 65535 and 1 << 30, the
    // smallest byte count taken is 65536. Written as !(number > above), the test also refuses NaN.
    if (value.empty() || *end != '\0' || errno != 0 || !(number > above) || number > atMost || !whole) {
      if (why) {
        std::ostringstream m;
        // The default of six digits would show the limit 1073741824 as 1.07374e+09.
        m.precision(15);
        m << key << " must be a " << (std::is_integral_v<T> ? "whole " : "") << "number of " << unit << " above "
          << above << " and at most " << atMost << ", not \"" << value << "\"";
        *why = m.str();
      }
      return false;
    }
    s.*field = static_cast<T>(number);
    return true;
  };
}

// A secret or a free text; `mayBeEmpty` false refuses "". Its value is never repeated in a message.
Setter Secret(std::string Settings::*field, bool mayBeEmpty) {
  return [=](Settings& s, const std::string& key, const std::string& value, std::string* why) {
    if (!mayBeEmpty && value.empty()) {
      if (why) *why = key + " must not be empty";
      return false;
    }
    s.*field = value;
    return true;
  };
}

// Takes exactly "true" or "false"; "1", "yes" and "True" are refused instead of being read as
// false.
Setter Flag(bool Settings::*field) {
  return [=](Settings& s, const std::string& key, const std::string& value, std::string* why) {
    if (value != "true" && value != "false") {
      if (why) *why = key + " must be true or false, not \"" + value + "\"";
      return false;
    }
    s.*field = value == "true";
    return true;
  };
}

// Unlike Address, this stores the text just as given, with any trailing slash.
Setter WebPage(std::string Settings::*field) {
  return [=](Settings& s, const std::string& key, const std::string& value, std::string* why) {
    // Opened by the system's URL opener: a web address and nothing that could start a program.
    if (!engine::IsWebAddress(value)) {
      if (why) *why = key + " must be an http:// or https:// address, not \"" + value + "\"";
      return false;
    }
    s.*field = value;
    return true;
  };
}

// An empty value is allowed and means the system's certificates. With `ec`, a missing or
// unreachable path gives false here instead of an exception.
Setter CertificateFile(std::string Settings::*field) {
  return [=](Settings& s, const std::string& key, const std::string& value, std::string* why) {
    std::error_code ec;
    if (!value.empty() && !std::filesystem::is_regular_file(value, ec)) {
      if (why) *why = key + " \"" + value + "\" is not a readable file of certificates";
      return false;
    }
    s.*field = value;
    return true;
  };
}

// Needs no member pointer: the value goes into gameServiceIds under the key's own name, so the
// same setter serves all the identifiers.
Setter GameServiceId() {
  return [](Settings& s, const std::string& key, const std::string& value, std::string* why) {
    // An identifier travels in the server's paths: the characters the server accepts, nothing else.
    const bool ok = !value.empty() && value.size() <= 64 &&
                    value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") ==
                        std::string::npos;
    if (!ok) {
      if (why) *why = key + " must be 1 to 64 letters, digits, '_' or '-', not \"" + value + "\"";
      return false;
    }
    s.gameServiceIds[key] = value;
    return true;
  };
}

// Every key, one line each: its name, the JSON kind it may also take, and its check.
const std::vector<KeyRule>& Rules() {
  static const std::vector<KeyRule> rules = [] {
    std::vector<KeyRule> r = {
        {"timeSourceUrl", Kind::Text, Address(&Settings::timeSourceUrl, false)},
        {"appServerUrl", Kind::Text, Address(&Settings::appServerUrl, true)},
        {"leaderboardApiUrl", Kind::Text, Address(&Settings::leaderboardApiUrl, true)},
        {APP_KEY, Kind::Text, Secret(&Settings::leaderboardAppKey, false)},
        {"httpTimeoutSeconds", Kind::Number, Number(&Settings::httpTimeoutSeconds, 0, 3600, "seconds")},
        // At least 64 KiB: every answer the game reads is smaller; at most 1 GiB.
        {"httpMaxAnswerBytes", Kind::Number, Number(&Settings::httpMaxAnswerBytes, 65535, 1 << 30, "bytes")},
        {"caFile", Kind::Text, CertificateFile(&Settings::caFile)},
        {"gameServicesUrl", Kind::Text, Address(&Settings::gameServicesUrl, true)},
        {"reviewStoreUrl", Kind::Text, WebPage(&Settings::reviewStoreUrl)},
        {"analyticsCollectorUrl", Kind::Text, Address(&Settings::analyticsCollectorUrl, true, true)},
        {ATTRIBUTION_KEY, Kind::Text, Secret(&Settings::attributionKey, true)},
        {"startLocalServer", Kind::Flag, Flag(&Settings::startLocalServer)},
    };
    // The identifiers become keys from the platform's own list, so one added there is accepted
    // here without another line in the table.
    for (const PlatformDependent::Identifier& id : PlatformDependent::Identifiers())
      r.push_back({id.Name, Kind::Text, GameServiceId()});
    return r;
  }();
  // Built on the first call and not changed afterwards, which keeps the pointers that FindRule
  // returns valid.
  return rules;
}

// The match is exact, case included. Null means the key is unknown, and callers must test for it.
const KeyRule* FindRule(const std::string& key) {
  for (const KeyRule& rule : Rules())
    if (rule.name == key) return &rule;
  return nullptr;
}

bool IsGameServiceId(const std::string& key) {
  for (const PlatformDependent::Identifier& id : PlatformDependent::Identifiers())
    if (key == id.Name) return true;
  return false;
}

std::string UnknownKeyMessage(const std::string& key) {
  std::string known;
  for (const KeyRule& rule : Rules()) {
    // Left out of the list to keep the message short; the closing words name them as a group.
    if (IsGameServiceId(rule.name)) continue;
    known += (known.empty() ? "" : ", ") + rule.name;
  }
  return "unknown setting \"" + key + "\" (known: " + known +
         " and the game-service identifiers BASIC_CLEAR_BOARD, CHALLENGE_STAR_BOARD and ACHIEVEMENT_...)";
}

}  // namespace

std::vector<std::string> Settings::Keys() {
  std::vector<std::string> keys;
  for (const KeyRule& rule : Rules()) keys.push_back(rule.name);
  return keys;
}

// `error` may be null. After a refusal the settings are as they were, so callers can go on with
// the next key.
bool Settings::Set(const std::string& key, const std::string& value, std::string* error) {
  const KeyRule* rule = FindRule(key);
  if (!rule) {
    if (error) *error = UnknownKeyMessage(key);
    return false;
  }
  return rule->set(*this, key, value, error);
}

// The app key and the attribution key appear just as set or not set, so the line can be printed
// without giving them away. Keep to that when adding a secret.
std::string Settings::Describe() const {
  std::ostringstream s;
  s << "settings: time source " << timeSourceUrl << ", app server " << appServerUrl << ", leaderboard "
    << leaderboardApiUrl << " (app key set: " << (leaderboardAppKey.empty() ? "no" : "yes") << "), time-out "
    << httpTimeoutSeconds << " s, answers up to " << httpMaxAnswerBytes << " bytes, certificates "
    << (caFile.empty() ? "of the system" : caFile) << ", game services " << gameServicesUrl;
  if (!gameServiceIds.empty()) s << " (" << gameServiceIds.size() << " identifiers set)";
  s << ", store page " << reviewStoreUrl << ", analytics collector "
    << (analyticsCollectorUrl.empty() ? "none" : analyticsCollectorUrl)
    << " (attribution key set: " << (attributionKey.empty() ? "no" : "yes") << "), local server "
    << (startLocalServer ? "started when needed" : "never started");
  return s.str();
}

// A variable that is set but empty counts as unset. With neither variable the path is empty, which
// LoadSettingsFile takes as no file.
std::filesystem::path DefaultSettingsPath() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "jamgrid" / "settings.json";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".config" / "jamgrid" / "settings.json";
  return {};
}

namespace {

// Appends, so warnings from the file and from the options add up in one text, a line apiece. A
// null target drops them.
void AddLine(std::string* to, const std::string& line) {
  if (to) *to += (to->empty() ? "" : "\n") + line;
}

}  // namespace

// Has no failure result: the worst case is the defaults and a warning. An absent file is normal
// and gives no warning.
Settings LoadSettingsFile(const std::filesystem::path& file, std::string* warning) {
  Settings s;
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return s;
  const std::string where = "settings file " + file.string();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    AddLine(warning, where + " not used (cannot be read); using the defaults");
    return s;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, broken JSON gives a discarded value. That is not an object either,
  // so the test below covers both cases.
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!j.is_object()) {
    AddLine(warning, where + " not used (not a JSON object); using the defaults");
    return s;
  }
  // Key by key: a bad value costs that key alone, which keeps its default.
  std::string unknown;
  for (const auto& [key, value] : j.items()) {
    const KeyRule* rule = FindRule(key);
    if (!rule) {
      unknown += (unknown.empty() ? "" : ", ") + key;
      continue;
    }
    std::string textValue;
    // Text is taken for any kind of key, so "httpTimeoutSeconds": "10" works like the bare number.
    if (value.is_string()) {
      textValue = value.get<std::string>();
    } else if (rule->kind == Kind::Number && value.is_number()) {
      std::ostringstream number;
      // Seventeen digits let strtod in the setter get back the same double: 0.1 is written as
      // 0.10000000000000001.
      number.precision(17);
      number << value.get<double>();
      textValue = number.str();
    } else if (rule->kind == Kind::Flag && value.is_boolean()) {
      textValue = value.get<bool>() ? "true" : "false";
    } else {
      // A number given for a secret key could be the secret itself without its quotes, so the
      // warning does not repeat it.
      const bool secret = key == APP_KEY || key == ATTRIBUTION_KEY;
      AddLine(warning, where + ": " + key + " must be " +
                           (rule->kind == Kind::Number ? "a number"
                            : rule->kind == Kind::Flag ? "true or false"
                                                       : "a text") +
                           ", not " + (secret ? "a value of another kind" : value.dump()) + "; it keeps its default");
      continue;
    }
    std::string why;
    // Goes through the same check as --set, so both sources share their limits and messages.
    if (!s.Set(key, textValue, &why)) AddLine(warning, where + ": " + why + "; it keeps its default");
  }
  if (!unknown.empty()) AddLine(warning, where + ": unknown keys skipped: " + unknown);
  return s;
}

std::optional<Settings> ResolveSettings(const std::string& explicitFile, const std::vector<std::string>& sets,
                                        std::string* error, std::string* warning) {
  std::filesystem::path file = explicitFile.empty() ? DefaultSettingsPath() : std::filesystem::path(explicitFile);
  std::error_code ec;
  // A file the user named must exist, while the default one may be missing. A named file that
  // exists but holds bad JSON still gives a warning and the defaults.
  if (!explicitFile.empty() && !std::filesystem::is_regular_file(file, ec)) {
    if (error) *error = "--settings: no settings file " + explicitFile;
    return std::nullopt;
  }
  Settings s = LoadSettingsFile(file, warning);
  for (const std::string& set : sets) {
    // Splits at the first '=', so a value may contain more of them. "caFile=" is valid and sets an
    // empty value, but "=x" has no key and is refused.
    const size_t eq = set.find('=');
    if (eq == std::string::npos || eq == 0) {
      if (error) *error = "--set needs KEY=VALUE, such as --set httpTimeoutSeconds=10";
      return std::nullopt;
    }
    // Like a key of the file: a bad one is said and skipped, the key keeps what it had.
    std::string why;
    if (!s.Set(set.substr(0, eq), set.substr(eq + 1), &why)) AddLine(warning, "--set: " + why + "; not used");
  }
  return s;
}

// Copies into static fields, so the values reach code that never sees a Settings object. Call it
// before that code uses them; a later change to the Settings object does nothing until it is
// installed again.
void InstallSettings(const Settings& s) {
  TimeManager::TimeSourceUrl = s.timeSourceUrl;
  UserController::BASE_URL = s.appServerUrl;
  DailyPuzzleManager::leaderboardAPIURL = s.leaderboardApiUrl;
  DailyPuzzleManager::leaderboardAppKey = s.leaderboardAppKey;
  NetworkManager::TimeoutSeconds = s.httpTimeoutSeconds;
  NetworkManager::CaFile = s.caFile;
  NetworkManager::MaxAnswerBytes = static_cast<size_t>(s.httpMaxAnswerBytes);
  GameServiceManager::ServerUrl = s.gameServicesUrl;
  ReviewPopupManager::androidAppURL = s.reviewStoreUrl;
  for (const PlatformDependent::Identifier& id : PlatformDependent::Identifiers()) {
    // An identifier without a setting gets its own name as its value. It is written on each call,
    // so nothing lingers from an earlier install.
    auto given = s.gameServiceIds.find(id.Name);
    *id.Value = given != s.gameServiceIds.end() ? given->second : id.Name;
  }
}

}  // namespace jamgrid
