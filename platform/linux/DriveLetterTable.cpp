/*
 * Update first drops the letters of keys no longer present. It then gives each new key, in sorted
 * order, the lowest letter from first_ to last_ that no key holds.
 */
#include "linux/DriveLetterTable.h"

#include <algorithm>
#include <set>

std::map<std::string, char> CDriveLetterTable::Update(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  std::map<std::string, char> kept;
  for (const std::string& key : keys)
    if (auto it = letters_.find(key); it != letters_.end()) kept.insert(*it);
  letters_ = std::move(kept);

  std::set<char> used;
  for (const auto& [key, letter] : letters_) used.insert(letter);
  char next = first_;
  for (const std::string& key : keys) {
    if (letters_.count(key) != 0) continue;
    while (next <= last_ && used.count(next) != 0) ++next;
    // Example with letters D to F, where b already holds E and the keys are a, b, c: a gets D and
    // c gets F. A fourth new key would get no letter.
    if (next > last_) break;
    letters_[key] = next;
    used.insert(next);
  }
  return letters_;
}
