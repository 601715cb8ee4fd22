#pragma once

// For the sync's state machines, which still build their texts as QString.

#include "SyncTexts.h"
#include "base/QtTextBridge.h"
#include "base/Translate.h"

#include <QString>
#include <string_view>

namespace quellmoor::sync {

// A text the user reads, through the translation.
inline QString uiText(std::string_view text) {
    return base::fromUtf8(base::tr(text));
}

// A text of the log's entries, which stays as it is whatever the user's language.
inline QString logText(std::string_view text) {
    return base::fromUtf8(text);
}

} // namespace quellmoor::sync
