/*
 * Checks a single-instance lock built on a named Windows mutex. Several lock objects within this
 * one process play the part of several program instances, since the mutex is found by its name,
 * whoever opened it. The order in which they acquire and end is what the main test is about.
 */
#include "platform/windows/NamedMutexInstanceLock.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <memory>
#include <string>

using quellmoor::platform::windows::NamedMutexInstanceLock;

namespace {
std::string uniqueName(const char* what) {
    // The process id keeps two test runs in one session from finding each other's mutex.
    return std::string("Local\\quellmoor-test-") + what + "-" +
           std::to_string(GetCurrentProcessId());
}
} // namespace

TEST_CASE("the first instance holds the lock; the next one finds it, until the first ends") {
    const std::string name = uniqueName("instances");
    // Held by pointer so that it can end in the middle of the test, while the second is still
    // alive.
    auto first = std::make_unique<NamedMutexInstanceLock>(name);
    const auto firstCheck = first->acquire();
    CHECK_FALSE(firstCheck.anotherRunning);
    CHECK_FALSE(firstCheck.error);

    NamedMutexInstanceLock second(name);
    const auto secondCheck = second.acquire();
    CHECK(secondCheck.anotherRunning);
    CHECK_FALSE(secondCheck.error);

    // The first asks again and finds only its own.
    CHECK_FALSE(first->acquire().anotherRunning);

    // The second let the mutex go when it found it: once the first ends, none is left.
    first.reset();
    // A named mutex lasts while any handle to it is open, so a handle kept by the second would
    // show up here.
    NamedMutexInstanceLock third(name);
    CHECK_FALSE(third.acquire().anotherRunning);
}

TEST_CASE("locks of other names are apart") {
    NamedMutexInstanceLock one(uniqueName("one"));
    NamedMutexInstanceLock other(uniqueName("other"));
    CHECK_FALSE(one.acquire().anotherRunning);
    CHECK_FALSE(other.acquire().anotherRunning);
}

TEST_CASE("a name Windows refuses is an error in its words, not another instance") {
    // Past the prefix, a backslash is not allowed in the name of a mutex.
    NamedMutexInstanceLock refused("Local\\no\\such\\namespace");
    const auto check = refused.acquire();
    CHECK_FALSE(check.anotherRunning);
    REQUIRE(check.error);
    CHECK_FALSE(check.error->empty());
}

TEST_CASE("the program's lock is in the user's session") {
    CHECK(std::string(NamedMutexInstanceLock::DefaultName).rfind("Local\\", 0) == 0);
}
