/*
 * Asks the app server for its version through the shared NetworkManager, which answers the
 * callbacks on a later frame.
 */
#include "online/UserController.h"

namespace jamgrid {

std::string UserController::BASE_URL = "http://127.0.0.1:8787";

void UserController::Version(NetworkManager::RequestSuccessDelegate successDel,
                             NetworkManager::RequestFailDelegate failDel) {
  NetworkManager::Instance().SendGetRequest(BASE_URL + "/version", std::move(successDel), std::move(failDel));
}

}  // namespace jamgrid
