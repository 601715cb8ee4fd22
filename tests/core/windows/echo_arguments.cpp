// Started by the tests of the text editor's launcher in the editor's place: writes the
// arguments it was given, one a line in UTF-8, to the file QUELLMOOR_ARGUMENTS_FILE names,
// whole or not at all.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {
std::string utf8Of(const wchar_t* wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(std::size_t(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}
} // namespace

int main() {
    wchar_t target[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"QUELLMOOR_ARGUMENTS_FILE", target, MAX_PATH) == 0)
        return 2;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string lines;
    for (int i = 1; i < count; ++i)
        lines += utf8Of(arguments[i]) + '\n';
    LocalFree(arguments);
    const std::wstring partial = std::wstring(target) + L".partial";
    const HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, lines.data(), DWORD(lines.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(partial.c_str(), target, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
