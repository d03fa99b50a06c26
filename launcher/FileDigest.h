#pragma once
#include <string>

// The MD5 digest of a file's content as 32 upper-case hexadecimal digits,
// streamed; "" when the file cannot be read.
std::string FileMd5Hex(const std::string& hostPath);
