/*
 * Fetches Windows' message for an error code, trims its end, converts it to UTF-8 and makes it
 * visible. If that leaves no words, the text is built from the number instead.
 */
#include "SystemErrorText.h"

#include "WideText.h"

#include "base/Placeholders.h"
#include "base/Translate.h"
#include "platform/PlatformTexts.h"
#include "platform/VisibleTextUtf8.h"

#include <windows.h>

#include <string_view>

namespace quellmoor::platform::windows {

namespace {
std::wstring_view withoutTrailingSpace(std::wstring_view text) {
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    return text;
}
} // namespace

std::string systemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    // No arguments are passed for inserts such as %1, so they must be left in the text as they
    // stand.
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // With ALLOCATE_BUFFER the call stores a new buffer's address through this pointer, hence the
    // cast; LocalFree gives it back once the words are copied.
    const DWORD length =
        FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string words;
    if (length > 0 && buffer)
        words = utf8FromWide(withoutTrailingSpace(std::wstring_view(buffer, length)));
    if (buffer)
        LocalFree(buffer);
    if (words.empty())
        return base::fillPlaceholders(base::tr(PlatformTexts::UnknownSystemError),
                                      std::to_string(code));
    return VisibleText::visible(words);
}

} // namespace quellmoor::platform::windows
