#pragma once
// The wizard's choices for a recognised player, as rules on the record, for
// every front end: which buttons of the choice pages are live, when the
// player is formatted first, and what button 1007 of page 105 offers.

struct UpdateContext;

// Update (page 110) or Reinstall (page 109).
bool FirstChoiceOffered(const UpdateContext& ctx);
// Recovery on either choice page: never for PMC or legacy players, nor where the catalogue disables it.
bool RecoveryOffered(const UpdateContext& ctx);
// After the package: the data-loss warning and a format before the installation.
bool FormatBeforeInstall(const UpdateContext& ctx);
// Page 105's cross-platform update or mode change is live (the XP family only).
bool AlternativeOffered(const UpdateContext& ctx, int osKind);
