#pragma once
#include <string>

// A path as the system forms it ("%s\\%s" behind a folder) on the host: the
// host folders the system is given are "/" paths, the parts it adds use "\".
std::string HostPath(const std::string& systemPath);
