#pragma once
// The game's own app server: its address (a setting) and the calls to it.
#include <string>

#include "online/NetworkManager.h"

namespace jamgrid {

class UserController {
 public:
  // The app server's base address, without a trailing slash ("appServerUrl").
  static std::string BASE_URL;

  // The server's version text, unchanged, to successDel.
  static void Version(NetworkManager::RequestSuccessDelegate successDel, NetworkManager::RequestFailDelegate failDel);
};

}  // namespace jamgrid
