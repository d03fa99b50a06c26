#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A firmware package (zip, stored or deflated members) extracted flat: each
// member under its bare name, streamed in blocks, never whole in memory.
enum class ExtractResult { kOk, kNotZip, kBadMember };

// The stored name after its last "/" or "\"; "" for folder entries and for
// "." and "..", which name no file of their own.
std::string BareMemberName(std::string_view storedName);

// For every member with a bare name, in archive order: deletes the file that
// targetFor(bare) names (an empty name refuses the package), extracts the
// member to it and appends the bare name to `bareNames`. A member that cannot
// be extracted whole (damaged data, more or fewer bytes than it declares, a
// CRC that does not match, a cache disk it would fill) leaves no file behind
// and stops with kBadMember.
ExtractResult ExtractPackage(const std::string& zipHostPath,
                             const std::function<std::string(const std::string& bare)>& targetFor,
                             std::vector<std::string>& bareNames);
