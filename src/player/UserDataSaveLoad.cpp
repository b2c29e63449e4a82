/*
 * Save writes the same text to the preference store and then to PlatformDependent, while Load
 * reads the store alone. KeepUnreadable writes under separate keys.
 */
#include "player/UserDataSaveLoad.h"

#include "services/PlatformDependent.h"

namespace jamgrid {

std::string UserDataSaveLoad::Load() const { return prefs.GetString(UserDataKey, ""); }

void UserDataSaveLoad::Save(const std::string& data) {
  prefs.SetString(UserDataKey, data);
  PlatformDependent::Save(data);
}

std::string UserDataSaveLoad::UnreadableKeyAt(int n) {
  return n == 0 ? std::string(UnreadableKey) : std::string(UnreadableKey) + "_" + std::to_string(n);
}

// Tries n = 0, 1, 2 and so on, stopping at a free key or one that already holds this text, so no
// kept text is overwritten and a repeat takes no second key.
std::string UserDataSaveLoad::KeepUnreadable(const std::string& text) {
  for (int n = 0;; ++n) {
    const std::string key = UnreadableKeyAt(n);
    if (!prefs.HasKey(key)) {
      prefs.SetString(key, text);
      return key;
    }
    if (prefs.GetString(key, "") == text) return key;
  }
}

}  // namespace jamgrid
