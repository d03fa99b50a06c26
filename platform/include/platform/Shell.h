#pragma once
#include <string>
#include <vector>

// The desktop shell: open a file or address with its default handler, start a program.
class IShell {
 public:
  virtual ~IShell() = default;
  virtual bool Open(const std::string& fileOrAddress) = 0;
  virtual bool Start(const std::string& program, const std::vector<std::string>& args) = 0;
};
