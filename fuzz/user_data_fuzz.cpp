// libFuzzer target for the saved player document: any bytes must read without a crash or an
// escaping exception, and a document that reads must write back to text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/Log.h"
#include "player/SerializableUserData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const bool quiet = [] {
    jamgrid::SetModelLogSink([](jamgrid::LogLevel, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  (void)jamgrid::UserDataSerializer::GetUserDataVersion(text);
  const jamgrid::UserDataSerializer::Result r = jamgrid::UserDataSerializer::Read(text);
  if (r.outcome != jamgrid::UserDataSerializer::Outcome::Read) return 0;
  const std::string once = jamgrid::SerializableUserData::ToJson(r.data);
  const std::string twice =
      jamgrid::SerializableUserData::ToJson(jamgrid::SerializableUserData::FromJson(once));
  if (once != twice) std::abort();
  return 0;
}
