/*
 * Turns the player's record into JSON text and back. Reading goes in two passes: the version
 * header decides whether the layout is known, then FromJson reads the members through typed
 * helpers. A helper that meets a wrong type or range throws through Fail, which abandons the whole
 * document, so no half-read record comes out. UserDataSerializer catches these exceptions and
 * turns them into an outcome, a version of -1 or an empty document.
 */
#include "player/SerializableUserData.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "player/PlayerLog.h"

namespace jamgrid {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

// A missing or null member gives 0, so documents without a newer member still load. A fraction
// such as 3.0 is refused, because the library stores it as a floating-point number.
int32_t ReadInt(const json& doc, const char* name) {
  auto it = doc.find(name);
  if (it == doc.end() || it->is_null()) return 0;
  if (!it->is_number_integer()) Fail(std::string("member ") + name + " is not a whole number");
  const int64_t v = it->get<int64_t>();
  // The parser stores non-negative numbers as unsigned, and a huge one wraps when converted to
  // int64_t: 18446744073709551615 would become -1 and pass the signed check below. This test stops
  // it, along with smaller excesses such as 2147483648.
  if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())) {
    Fail(std::string("member ") + name + " is out of range");
  }
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    Fail(std::string("member ") + name + " is out of range");
  }
  return static_cast<int32_t>(v);
}

// A whole number of any size a signed 64-bit integer holds (the save time).
int64_t ReadInt64(const json& doc, const char* name) {
  auto it = doc.find(name);
  if (it == doc.end() || it->is_null()) return 0;
  if (!it->is_number_integer()) Fail(std::string("member ") + name + " is not a whole number");
  // Same wrap as in ReadInt, here for values above the signed 64-bit maximum.
  if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
    Fail(std::string("member ") + name + " is out of range");
  }
  return it->get<int64_t>();
}

// Keeps the order and any duplicates of the array. A missing member gives nullopt, while [] gives
// an empty list. With acceptNamedObjects, {"name":"a"} reads as "a"; without it, that item rejects
// the document.
std::optional<std::vector<std::string>> ReadStrings(const json& doc, const char* name,
                                                    bool acceptNamedObjects) {
  auto it = doc.find(name);
  if (it == doc.end() || it->is_null()) return std::nullopt;
  if (!it->is_array()) Fail(std::string("member ") + name + " is not an array");
  std::vector<std::string> out;
  for (const auto& item : *it) {
    if (item.is_string()) {
      out.push_back(item.get<std::string>());
    } else if (acceptNamedObjects && item.is_object() && item.contains("name") &&
               item["name"].is_string()) {
      out.push_back(item["name"].get<std::string>());
    } else {
      Fail(std::string("member ") + name + " holds an item that is not a text");
    }
  }
  return out;
}

// Entries are passed on as they stand, including repeated keys and moves of 0. An entry without a
// key gets an empty one, and an entry without a move gets 0.
std::optional<std::vector<SerializableChallengeMove>> ReadMoves(const json& doc) {
  auto it = doc.find("challenge_moves");
  if (it == doc.end() || it->is_null()) return std::nullopt;
  if (!it->is_array()) Fail("member challenge_moves is not an array");
  std::vector<SerializableChallengeMove> out;
  for (const auto& item : *it) {
    if (!item.is_object()) Fail("member challenge_moves holds an item that is not an object");
    SerializableChallengeMove m;
    auto key = item.find("key");
    if (key != item.end() && !key->is_null()) {
      if (!key->is_string()) Fail("a challenge move key is not a text");
      m.key = key->get<std::string>();
    }
    m.move = ReadInt(item, "move");
    out.push_back(std::move(m));
  }
  return out;
}

// With exceptions off, the parser returns a discarded value for bad text, so malformed text and
// valid non-objects such as [] both end in Fail with a short reason.
json ParseObject(const std::string& text) {
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) Fail("not JSON");
  if (!doc.is_object()) Fail("not a JSON object");
  return doc;
}

// A missing list is written as [], so nullopt comes back from a save and load as an empty list.
ordered_json Strings(const std::optional<std::vector<std::string>>& list) {
  ordered_json a = ordered_json::array();
  if (list) {
    for (const auto& s : *list) a.push_back(s);
  }
  return a;
}

}  // namespace

namespace SerializableUserData {

// Members appear in the order they are assigned here, because ordered_json keeps insertion order
// where plain json sorts by name; moving a line changes the saved text. No "version" is written,
// so the result reads back as version 1. A new member has to be added here and in FromJson, or it
// is lost between save and load.
std::string ToJson(const V1& d) {
  ordered_json doc = ordered_json::object();
  doc["undoCount"] = d.undoCount;
  doc["hintCount"] = d.hintCount;
  doc["retryCount"] = d.retryCount;
  doc["tutorialStep"] = d.tutorialStep;
  doc["basic_clears"] = Strings(d.basic_clears);
  doc["basic_and_challenge_clears"] = Strings(d.basic_and_challenge_clears);
  ordered_json moves = ordered_json::array();
  if (d.challenge_moves) {
    for (const auto& m : *d.challenge_moves) {
      ordered_json entry = ordered_json::object();
      entry["key"] = m.key;
      entry["move"] = m.move;
      moves.push_back(std::move(entry));
    }
  }
  doc["challenge_moves"] = std::move(moves);
  doc["show_stage_ads"] = Strings(d.show_stage_ads);
  doc["daily_puzzle_clears"] = Strings(d.daily_puzzle_clears);
  doc["played_stages"] = Strings(d.played_stages);
  doc["played_stages_basic"] = Strings(d.played_stages_basic);
  doc["firstDailyState"] = d.firstDailyState;
  doc["coin"] = d.coin;
  doc["purchasedSkins"] = Strings(d.purchasedSkins);
  doc["selectedSkins"] = Strings(d.selectedSkins);
  doc["timestamp"] = d.timestamp;
  // Text that is not valid UTF-8 (a skin or key name from a damaged source) must not stop a save.
  return doc.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Both versions share this member list; only the accepted form of array items differs. Members it
// does not name are ignored.
V1 FromJson(const std::string& text, bool acceptNamedObjects) {
  const json doc = ParseObject(text);
  V1 d;
  d.undoCount = ReadInt(doc, "undoCount");
  d.hintCount = ReadInt(doc, "hintCount");
  d.retryCount = ReadInt(doc, "retryCount");
  d.tutorialStep = ReadInt(doc, "tutorialStep");
  d.basic_clears = ReadStrings(doc, "basic_clears", acceptNamedObjects);
  d.basic_and_challenge_clears = ReadStrings(doc, "basic_and_challenge_clears", acceptNamedObjects);
  d.challenge_moves = ReadMoves(doc);
  d.show_stage_ads = ReadStrings(doc, "show_stage_ads", acceptNamedObjects);
  d.daily_puzzle_clears = ReadStrings(doc, "daily_puzzle_clears", acceptNamedObjects);
  d.played_stages = ReadStrings(doc, "played_stages", acceptNamedObjects);
  d.played_stages_basic = ReadStrings(doc, "played_stages_basic", acceptNamedObjects);
  d.firstDailyState = ReadInt(doc, "firstDailyState");
  d.coin = ReadInt(doc, "coin");
  d.purchasedSkins = ReadStrings(doc, "purchasedSkins", acceptNamedObjects);
  d.selectedSkins = ReadStrings(doc, "selectedSkins", acceptNamedObjects);
  d.timestamp = ReadInt64(doc, "timestamp");
  return d;
}

// Looks at "version" alone, so a document whose other members have unexpected types still tells
// its version.
VersionHeader ReadVersionHeader(const std::string& text) {
  VersionHeader h;
  h.version = ReadInt(ParseObject(text), "version");
  return h;
}

}  // namespace SerializableUserData

int UserDataSerializer::GetUserDataVersion(const std::string& data) {
  try {
    const int v = SerializableUserData::ReadVersionHeader(data).version;
    return v == 0 ? static_cast<int>(UserDataVersion::V1) : v;
  } catch (const std::exception&) {
    // Also reached when the version itself is unusable, such as the text "2" instead of the
    // number.
    return -1;
  }
}

UserDataSerializer::Result UserDataSerializer::Read(const std::string& data) {
  Result r;
  try {
    const int v = SerializableUserData::ReadVersionHeader(data).version;
    const int version = v == 0 ? 1 : v;
    // Checked before FromJson, so a document with another layout is reported as unknown rather
    // than corrupted: {"version":3} gives UnknownVersion and is not logged as an error.
    if (version != static_cast<int>(UserDataVersion::V1) &&
        version != static_cast<int>(UserDataVersion::V2)) {
      r.outcome = Outcome::UnknownVersion;
      r.reason = "unknown user data version " + std::to_string(version);
      return r;
    }
    r.data = SerializableUserData::FromJson(data, version == static_cast<int>(UserDataVersion::V2));
  } catch (const std::exception& e) {
    PlayerLog(LogLevel::Error, "user data corrupted");
    // Starts from a fresh Result so that data is the empty document. For {"coin":"5"} the reason
    // is "member coin is not a whole number".
    r = Result{};
    r.outcome = Outcome::Corrupted;
    r.reason = e.what();
  }
  return r;
}

std::optional<SerializableUserData::V1> UserDataSerializer::Deserialize(const std::string& data) {
  Result r = Read(data);
  // Corrupted text still returns a value, with zeros and no lists, so a value here does not prove
  // that the text was readable; Read tells the cases apart.
  if (r.outcome == Outcome::UnknownVersion) return std::nullopt;
  return r.data;
}

}  // namespace jamgrid
