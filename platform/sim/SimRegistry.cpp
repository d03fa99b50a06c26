/*
 * Serves the registry interface from one in-memory CRegistryStore per root, held in an array
 * indexed by the RegRoot value. Each call locks the single mutex and forwards to the same call on
 * that root's store. The constructor fills the stores from the world's keys and then seeds the
 * user shell folders, unless HKCU already holds a "cache" value under kShellFoldersKey.
 */
#include <array>
#include <mutex>

#include "common/RegistryStore.h"
#include "sim/SimBackends.h"

namespace {

// One store for each RegRoot value from zero up to HKDD. HKDD must stay the highest root for the
// static_cast index in Store() to stay inside the array.
constexpr std::size_t kRootCount = static_cast<std::size_t>(RegRoot::HKDD) + 1;

class CSimRegistry : public IRegistry {
 public:
  explicit CSimRegistry(const SimWorld& world) {
    for (const auto& key : world.registry) {
      CRegistryStore& store = Store(key.root);
      // The key is created before its values and access are set, so a world key with no values
      // still exists afterwards.
      store.CreateKey(key.path);
      for (const auto& [name, value] : key.values) store.SetValue(key.path, name, value);
      store.SetAccess(key.path, key.access);
    }
    // A world that gives the "cache" shell folder itself gets no seeded folders at all, not even
    // the ones it left out.
    CRegistryStore& hkcu = Store(RegRoot::HKCU);
    if (!hkcu.GetValue(kShellFoldersKey, "cache")) SeedUserShellFolders(hkcu);
  }

  bool CreateKey(RegRoot root, const std::string& path) override {
    std::lock_guard<std::mutex> guard(lock_);
    return Store(root).CreateKey(path);
  }
  bool KeyExists(RegRoot root, const std::string& path) const override {
    std::lock_guard<std::mutex> guard(lock_);
    return Store(root).KeyExists(path);
  }
  std::vector<std::string> EnumKeys(RegRoot root, const std::string& path) const override {
    std::lock_guard<std::mutex> guard(lock_);
    return Store(root).EnumKeys(path);
  }
  std::vector<std::string> EnumValues(RegRoot root, const std::string& path) const override {
    std::lock_guard<std::mutex> guard(lock_);
    return Store(root).EnumValues(path);
  }
  std::optional<RegValue> GetValue(RegRoot root, const std::string& path,
                                   const std::string& name) const override {
    std::lock_guard<std::mutex> guard(lock_);
    return Store(root).GetValue(path, name);
  }
  bool SetValue(RegRoot root, const std::string& path, const std::string& name,
                const RegValue& value) override {
    std::lock_guard<std::mutex> guard(lock_);
    return Store(root).SetValue(path, name, value);
  }
  bool DeleteValue(RegRoot root, const std::string& path, const std::string& name) override {
    std::lock_guard<std::mutex> guard(lock_);
    return Store(root).DeleteValue(path, name);
  }
  bool DeleteTree(RegRoot root, const std::string& path) override {
    std::lock_guard<std::mutex> guard(lock_);
    return Store(root).DeleteTree(path);
  }
  std::optional<KeyAccess> GetAccess(RegRoot root, const std::string& path) const override {
    std::lock_guard<std::mutex> guard(lock_);
    return Store(root).GetAccess(path);
  }
  bool SetAccess(RegRoot root, const std::string& path, KeyAccess access) override {
    std::lock_guard<std::mutex> guard(lock_);
    return Store(root).SetAccess(path, access);
  }

 private:
  // Takes no lock: each caller holds lock_ already, and the constructor runs before the object can
  // be shared.
  CRegistryStore& Store(RegRoot root) { return stores_[static_cast<std::size_t>(root)]; }
  const CRegistryStore& Store(RegRoot root) const {
    return stores_[static_cast<std::size_t>(root)];
  }

  // Mutable so the const readers can lock it as well.
  mutable std::mutex lock_;
  std::array<CRegistryStore, kRootCount> stores_;
};

}  // namespace

std::unique_ptr<IRegistry> CreateSimRegistry(const SimWorld& world) {
  return std::make_unique<CSimRegistry>(world);
}
