#pragma once
// The nginx started by the CTest fixture "nginx" (tests/support/nginx-fixture).
// Test targets opt in with corvan_test(... FIXTURES nginx).
#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#ifndef CORVAN_NGINX_DIR
#error "CORVAN_NGINX_DIR is set by corvan_test() in tests/CMakeLists.txt"
#endif

namespace testutil {

inline int NginxPort() {
  // Read each time: every test program may meet a freshly started fixture.
  const std::string file = std::string(CORVAN_NGINX_DIR) + "/port";
  std::ifstream in(file);
  int port = 0;
  if (!(in >> port) || port <= 0 || port > 65535)
    throw std::runtime_error("nginx fixture not running (no port in " + file +
                             "); the test needs corvan_test(... FIXTURES nginx)");
  return port;
}

inline std::string NginxDocRoot() { return std::string(CORVAN_NGINX_DIR) + "/docroot"; }

// "http://127.0.0.1:PORT" + path.
inline std::string NginxUrl(const std::string& path) {
  const std::string slash = path.empty() || path[0] != '/' ? "/" : "";
  return "http://127.0.0.1:" + std::to_string(NginxPort()) + slash + path;
}

// Writes a file under the docroot; the rename keeps nginx from serving half a file.
inline void PutDocFile(const std::string& relPath, const std::string& bytes) {
  namespace fs = std::filesystem;
  const fs::path rel(relPath);
  if (rel.empty() || rel.is_absolute() || relPath.find("..") != std::string::npos)
    throw std::invalid_argument("PutDocFile: path must stay under the docroot: " + relPath);
  const fs::path target = fs::path(NginxDocRoot()) / rel;
  fs::create_directories(target.parent_path());
  static std::atomic<unsigned> counter{0};
  const fs::path tmp = target.parent_path() / ("." + target.filename().string() + ".tmp" +
                                               std::to_string(getpid()) + "-" +
                                               std::to_string(counter++));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("PutDocFile: cannot write " + tmp.string());
  }
  fs::rename(tmp, target);
}

}  // namespace testutil
