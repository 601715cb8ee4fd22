#include "platform/windows/ShellTextEditor.h"
#include "platform/windows/WideText.h"

#include "base/Placeholders.h"
#include "platform/PlatformTexts.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace EditorTexts = quellmoor::platform::EditorTexts;
using quellmoor::platform::windows::ShellTextEditor;
using quellmoor::platform::windows::utf8FromWide;
using quellmoor::platform::windows::wideFromUtf8;

namespace {
// With a null module, GetModuleFileNameW gives the path of the running program. Cutting before the
// last separator turns C:\build\test.exe into C:\build.
std::wstring thisProgramsFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    REQUIRE(length > 0);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

// The editor's stand-in, built beside this test, which writes down the arguments it was
// given; the test waits for that file for a while, and fails when it never comes.
struct EditorStandIn {
    EditorStandIn() {
        program = utf8FromWide(thisProgramsFolder() + L"\\helpers\\echo_arguments.exe");
        wchar_t temp[MAX_PATH + 1] = {};
        REQUIRE(GetTempPathW(MAX_PATH + 1, temp) > 0);
        // The process id keeps test programs that run at the same time from sharing one file.
        output = std::wstring(temp) + L"quellmoor-editor-" +
                 std::to_wstring(GetCurrentProcessId()) + L".txt";
        // A file left by an earlier process with the same id would be read as this run's answer.
        DeleteFileW(output.c_str());
        // A child process inherits this environment, which is how the helper learns where to
        // write.
        REQUIRE(SetEnvironmentVariableW(L"QUELLMOOR_ARGUMENTS_FILE", output.c_str()));
    }
    ~EditorStandIn() {
        DeleteFileW(output.c_str());
        SetEnvironmentVariableW(L"QUELLMOOR_ARGUMENTS_FILE", nullptr);
    }
    // The destructor deletes the file and clears the variable, so a copy would take both away from
    // the original.
    EditorStandIn(const EditorStandIn&) = delete;
    EditorStandIn& operator=(const EditorStandIn&) = delete;

    // Looks for the file every 50 ms and gives up after 60 seconds. The helper writes under
    // another name and moves the file into place when it is done, so a file that exists is
    // complete.
    std::vector<std::string> arguments() {
        for (int waited = 0; GetFileAttributesW(output.c_str()) == INVALID_FILE_ATTRIBUTES;
             waited += 50) {
            REQUIRE_MESSAGE(waited < 60000, "the stand-in never wrote its arguments");
            Sleep(50);
        }
        const HANDLE file = CreateFileW(output.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        REQUIRE(file != INVALID_HANDLE_VALUE);
        std::string text;
        char buffer[1024];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        CloseHandle(file);
        // Removed after reading, so that the next call waits for the next start instead of reading
        // this answer again.
        DeleteFileW(output.c_str());
        std::vector<std::string> lines;
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t end = text.find('\n', from);
            lines.push_back(text.substr(from, end - from));
            from = end + 1;
        }
        return lines;
    }

    std::string program;
    std::wstring output;
};
} // namespace

TEST_CASE("the path is the one parameter, in quotes when it holds a blank") {
    struct Case {
        const char* path;
        const char* parameters;
    };
    // A tab counts as a blank just as a space does; a path without either is passed bare.
    const Case cases[] = {
        {"C:\\Quellmoor\\log.dat", "C:\\Quellmoor\\log.dat"},
        {"C:\\Program Files\\Quellmoor\\log.dat", "\"C:\\Program Files\\Quellmoor\\log.dat\""},
        {"C:\\tab\there\\log.dat", "\"C:\\tab\there\\log.dat\""},
        {"log.dat", "log.dat"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.path);
        CHECK(ShellTextEditor::parametersFor(c.path) == c.parameters);
    }
}

TEST_CASE("the editor is started with the path as exactly one argument") {
    EditorStandIn editor;
    ShellTextEditor launcher(editor.program);
    // One path without blanks, one with blanks in two folders, and one with characters outside
    // ASCII.
    for (const char* path :
         {"C:\\Quellmoor\\log.dat", "C:\\Program Files\\Quell moor\\log.dat",
          "C:\\Users\\J\xc3\xbcrgen \xe2\x82\xac\\AppData\\Local\\quellmoor\\log.dat"}) {
        CAPTURE(path);
        // The result holds an error text only on failure, so an empty one means the editor was
        // started.
        CHECK_FALSE(launcher.openInTextEditor(path));
        // A path split at its blanks would come back as several lines and not match this list of
        // one.
        CHECK(editor.arguments() == std::vector<std::string>{path});
    }
}

TEST_CASE("no file, or an editor that cannot be started, is told in words") {
    ShellTextEditor launcher("C:\\no\\such\\editor.exe");
    const auto noFile = launcher.openInTextEditor("");
    REQUIRE(noFile);
    CHECK(*noFile == EditorTexts::NoFile);
    const auto notStarted = launcher.openInTextEditor("C:\\log.dat");
    REQUIRE(notStarted);
    const std::string start = "C:\\no\\such\\editor.exe could not be started: ";
    // rfind from position 0 can match only at the very start, so this tests the prefix. The reason
    // after it is in the system's words, so only its presence is checked.
    CHECK(notStarted->rfind(start, 0) == 0);
    CHECK(notStarted->size() > start.size());
}

TEST_CASE("Notepad is the editor unless another is named") {
    CHECK(std::string(ShellTextEditor::Notepad) == "notepad.exe");
}
