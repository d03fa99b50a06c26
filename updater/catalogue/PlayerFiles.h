#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/CatalogueDecision.h"

class CInfFile;
class IFileSystem;

// What the server catalogue and a local package's "firmware.inf" both learn
// from the player's own files, and the firmware keys both check.

// The K50 family: the key names a K50 ("K50" or "k50") and not a K50 Jr.
bool IsK50Family(const std::string& deviceKey);

// Reads a player file through the system's file paths.
PlayerFileReader PlayerFilesOn(IFileSystem& files);

// A player file at drivePath + position ("/" read as "\"); none without a
// drive, so a catalogue's value never names a file of the computer's own.
std::optional<std::string> ReadPlayerFile(const DecisionInput& input, const std::string& position,
                                          std::uint64_t offset, std::size_t length);

enum class PropertyFile { kUnreadable, kNoSection, kRead };
// The property file's section `section`: VERSION, LANGUAGE, MODE, TUNER,
// SPACE (and BURN when asked) into the record, an empty version as "0.0".
PropertyFile ReadPropertyFile(const DecisionInput& input, const std::string& position, const std::string& section,
                              bool withBurn, DecisionRecord& record);

// Version, language and mode of a K50's firmware file, where it gives them.
void ReadK50FirmwareFile(const DecisionInput& input, const std::string& position, DecisionRecord& record);

// FIRMWARE_LANGUAGE, FIRMWARE_MODE and FIRMWARE_TUNER of `section` against the player's.
bool FirmwareMatchesPlayer(const CInfFile& inf, const std::string& section, const DecisionRecord& record);
