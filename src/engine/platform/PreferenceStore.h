/*
 * Defines the interface for stored preferences and an in-memory implementation of it. That one
 * keeps strings and integers in separate maps, and a key lives in at most one of them, because
 * each setter removes it from the other.
 */
#pragma once
// The platform's preference store: strings and integers with a default on reading.
#include <cstdint>
#include <map>
#include <string>

namespace engine {

class PreferenceStore {
 public:
  // Virtual, so a store can be destroyed through a pointer to this interface.
  virtual ~PreferenceStore() = default;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual int64_t GetInt(const std::string& key, int64_t defaultValue = 0) = 0;
  virtual void SetInt(const std::string& key, int64_t value) = 0;
  virtual bool HasKey(const std::string& key) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
};

// Keeps everything in memory; for tests and for runs without a writable data folder.
class MemoryPreferenceStore : public PreferenceStore {
 public:
  std::string GetString(const std::string& key, const std::string& defaultValue = "") override {
    auto it = strings_.find(key);
    return it == strings_.end() ? defaultValue : it->second;
  }
  void SetString(const std::string& key, const std::string& value) override {
    // Without this, a key changed from integer to string would still answer GetInt with its old
    // number.
    ints_.erase(key);
    strings_[key] = value;
  }
  // Nothing is converted: a key holding the string "5" gives the default here.
  int64_t GetInt(const std::string& key, int64_t defaultValue = 0) override {
    auto it = ints_.find(key);
    return it == ints_.end() ? defaultValue : it->second;
  }
  void SetInt(const std::string& key, int64_t value) override {
    strings_.erase(key);
    ints_[key] = value;
  }
  bool HasKey(const std::string& key) override { return strings_.count(key) || ints_.count(key); }
  void DeleteKey(const std::string& key) override {
    strings_.erase(key);
    ints_.erase(key);
  }

 private:
  std::map<std::string, std::string> strings_;
  std::map<std::string, int64_t> ints_;
};

}  // namespace engine
