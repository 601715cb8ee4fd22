#pragma once

#include "platform/LocaleInfo.h"

namespace QuellmoorModule {
// One locale text, asked in two calls (its size, then its characters); the empty text when
// either call fails.
QString LocaleText(int locale, int type, const LocaleInfo& info);
} // namespace QuellmoorModule
