#pragma once
#include <cstddef>
#include <string_view>

// A file compiled into a program (string tables, pictures); tables end with a null name.
struct EmbeddedFile {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

inline std::string_view FindEmbedded(const EmbeddedFile* table, std::string_view name) {
  for (; table && table->name; ++table)
    if (name == table->name) return {reinterpret_cast<const char*>(table->data), table->size};
  return {};
}
