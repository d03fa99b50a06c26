#pragma once
#include <string>

#include "catalogue/CatalogueDecision.h"

class CInfFile;

enum class LocalPackageOutcome {
  Accept,   // the package fits the player
  Refuse,   // `warningId` tells why
  Ask,      // the region question `question` must be answered first
};

struct LocalPackageVerdict {
  LocalPackageOutcome outcome = LocalPackageOutcome::Refuse;
  DecisionRecord record;           // changed only in the copy: the caller keeps it on Accept alone
  int question = 0;                // Ask: dialog 135 (K50) or 136 (J40)
  int warningId = 0;
  std::string productImageUrl;     // PRODUCT_IMAGE_URL of the model section
};

// A picked package's "firmware.inf" against the recognised player, the way
// the update decision reads the server catalogue. A pure function of its arguments.
LocalPackageVerdict EvaluateLocalPackage(const CInfFile& inf, DecisionRecord record, const DecisionInput& input);
