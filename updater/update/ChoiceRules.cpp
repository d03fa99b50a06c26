/*
 * Turns the update record into yes-or-no answers for the choice pages and page 105, each reading
 * only UpdateContext fields and, for AlternativeOffered, the operating-system kind.
 */
#include "update/ChoiceRules.h"

#include "shell/OsKind.h"
#include "shell/UpdateContext.h"

namespace {
constexpr int kButtonShownEnabled = 0;
}  // namespace

bool FirstChoiceOffered(const UpdateContext& ctx) { return ctx.reinstallDisabled != 1; }

bool RecoveryOffered(const UpdateContext& ctx) {
  return ctx.isPmc != 1 && ctx.deviceKind != kLegacyPlayer && ctx.recoveryDisabled != 1;
}

bool FormatBeforeInstall(const UpdateContext& ctx) { return ctx.burnKeyRequired == 1 || ctx.recoveryChosen != 0; }

bool AlternativeOffered(const UpdateContext& ctx, int osKind) {
  return osKind == WinXP && (ctx.operationKind == kCrossUpdate || ctx.operationKind == kModeChange) &&
         ctx.crossButtonState == kButtonShownEnabled;
}
