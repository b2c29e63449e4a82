#pragma once
// The saved form of the player's record: one compact JSON object whose members keep this order.
// Version 1 has no "version" member; version 2 is a declared successor that nothing writes yet.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jamgrid {

enum class UserDataVersion { V1 = 1, V2 = 2 };

struct SerializableChallengeMove {
  std::string key;
  int32_t move = 0;
};

namespace SerializableUserData {

struct VersionHeader {
  int32_t version = 0;
};

// A missing number reads as 0 and a missing array as no array (nullopt), which adds nothing.
struct V1 {
  int32_t undoCount = 0;
  int32_t hintCount = 0;
  int32_t retryCount = 0;
  int32_t tutorialStep = 0;
  std::optional<std::vector<std::string>> basic_clears;
  std::optional<std::vector<std::string>> basic_and_challenge_clears;
  std::optional<std::vector<SerializableChallengeMove>> challenge_moves;
  std::optional<std::vector<std::string>> show_stage_ads;
  std::optional<std::vector<std::string>> daily_puzzle_clears;
  std::optional<std::vector<std::string>> played_stages;
  std::optional<std::vector<std::string>> played_stages_basic;
  int32_t firstDailyState = 0;
  int32_t coin = 0;
  std::optional<std::vector<std::string>> purchasedSkins;
  std::optional<std::vector<std::string>> selectedSkins;
  // Seconds since 1970; older copies wrote a 32-bit value, which reads the same.
  int64_t timestamp = 0;
};

// Compact JSON with every member, arrays included, in declaration order.
std::string ToJson(const V1& data);
// Reads `text` with the version-1 layout. Throws std::runtime_error (with the reason) on text that
// is not a JSON object or holds a member of the wrong type. With `acceptNamedObjects`, array items
// may also be objects with a "name" string (how version 2 writes clears and skins).
V1 FromJson(const std::string& text, bool acceptNamedObjects = false);
// Throws like FromJson.
VersionHeader ReadVersionHeader(const std::string& text);

}  // namespace SerializableUserData

class UserDataSerializer {
 public:
  enum class Outcome { Read, Corrupted, UnknownVersion };
  struct Result {
    Outcome outcome = Outcome::Read;
    SerializableUserData::V1 data;  // the empty document unless Read
    std::string reason;             // why it was not read
  };

  // 1 for a document without a version (or version 0); the stated version otherwise; -1 for text
  // that is not a JSON object.
  static int GetUserDataVersion(const std::string& data);
  // The record of a version-1 or version-2 document; none for another version. Text that does not
  // parse logs "user data corrupted" and gives the empty document.
  static std::optional<SerializableUserData::V1> Deserialize(const std::string& data);
  // The same, telling the three outcomes apart so the loader can keep unreadable text aside.
  static Result Read(const std::string& data);
};

}  // namespace jamgrid
