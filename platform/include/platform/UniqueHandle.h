#pragma once
// A C library's object, handed back to the library's own release function
// when its owner goes.
#include <cstdio>
#include <memory>

template <auto Release>
struct FnDeleter {
  template <class T>
  void operator()(T* handle) const {
    Release(handle);
  }
};

template <class T, auto Release>
using UniqueHandle = std::unique_ptr<T, FnDeleter<Release>>;

// A writer closes its file by hand as well: only fclose's result shows a late write error.
using UniqueFile = UniqueHandle<std::FILE, std::fclose>;
