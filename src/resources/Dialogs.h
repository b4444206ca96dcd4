#pragma once
// The program's dialog templates, registered as dialog resources under the identifiers of
// ResourceIds.h.

namespace quillon {

void RegisterDialogs();

} // namespace quillon
