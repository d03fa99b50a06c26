#pragma once
#include <map>
#include <string>
#include <vector>

// Letters for the removable volumes of this process: a volume keeps its
// letter while it stays mounted; a new one takes the lowest free letter,
// new ones taken in the order of their keys.
class CDriveLetterTable {
 public:
  CDriveLetterTable(char first, char last) : first_(first), last_(last) {}

  // `keys`: the volumes present now. Returns key -> letter for those that
  // have one (there may be more volumes than letters).
  std::map<std::string, char> Update(std::vector<std::string> keys);

 private:
  char first_;
  char last_;
  std::map<std::string, char> letters_;
};
