#pragma once
// Where the record's text lives: the preference store under "USER_DATA", mirrored to the cloud
// saved game. Text that could not be read is kept aside under a key of its own that no save
// touches, so a later version or a support tool can still recover it.
#include <string>

#include "engine/platform/PreferenceStore.h"

namespace jamgrid {

class UserDataSaveLoad {
 public:
  static constexpr const char* UserDataKey = "USER_DATA";
  // The first unreadable text goes here, later different ones to "USER_DATA_UNREADABLE_1", "_2"...
  static constexpr const char* UnreadableKey = "USER_DATA_UNREADABLE";

  explicit UserDataSaveLoad(engine::PreferenceStore& prefs) : prefs(prefs) {}

  // The stored text, "" when there is none.
  std::string Load() const;
  // Stores the text and hands it to the cloud save.
  void Save(const std::string& data);
  // Keeps `text` under the first free unreadable-text key (or finds it already kept there) and
  // returns that key.
  std::string KeepUnreadable(const std::string& text);
  // The key KeepUnreadable uses for its n-th text (n = 0 is UnreadableKey itself).
  static std::string UnreadableKeyAt(int n);

 private:
  engine::PreferenceStore& prefs;
};

}  // namespace jamgrid
