#pragma once
// Addresses as catalogues give them: percent-encoding and mail addresses.
#include <string>

// "%XX" sequences decoded; a "%" not followed by two hex digits stays as it is.
std::string PercentDecode(const std::string& text);

// A "mailto:" address with only its "subject" and "body" fields: others
// ("attach", "cc", ...) could make a mail program act on the user's files.
std::string PlainMailAddress(const std::string& address);
