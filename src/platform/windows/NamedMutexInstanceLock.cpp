#include "NamedMutexInstanceLock.h"

#include "SystemErrorText.h"
#include "WideText.h"

#include <windows.h>

#include <utility>

namespace quellmoor::platform::windows {

NamedMutexInstanceLock::NamedMutexInstanceLock(std::string name) : name_(std::move(name)) {}

NamedMutexInstanceLock::~NamedMutexInstanceLock() {
    if (mutex_)
        CloseHandle(mutex_);
}

// Another instance's mutex is let go at once: holding a handle to it would keep it alive
// after that instance ended, and the next start would take this one for it.
InstanceLock::Check NamedMutexInstanceLock::acquire() {
    if (mutex_)
        return {};
    const std::wstring name = wideFromUtf8(name_);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex)
        return {false, systemErrorText(GetLastError())};
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return {true, std::nullopt};
    }
    mutex_ = mutex;
    return {};
}

} // namespace quellmoor::platform::windows
