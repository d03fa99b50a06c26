#pragma once
#include <memory>
#include <string>

// A named mutex as the system uses it: it exists while any handle is open.
class INamedMutex {
 public:
  virtual ~INamedMutex() = default;
  virtual bool AlreadyExisted() const = 0;   // another handle had it before this one
};

class INamedMutexes {
 public:
  virtual ~INamedMutexes() = default;
  // Null when the mutex cannot be created at all.
  virtual std::unique_ptr<INamedMutex> Create(const std::string& name, bool initialOwner) = 0;
};
