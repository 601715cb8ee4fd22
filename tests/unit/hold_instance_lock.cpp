// Takes the program's instance lock where the program itself would, says what came of it on
// one line ("held", "another" or the error), and keeps the lock until its input ends.
#include "platform/linux/FlockInstanceLock.h"

#include <cstdio>

using namespace quellmoor::platform;

int main() {
    FlockInstanceLock lock;
    const InstanceLock::Check check = lock.acquire();
    if (check.error)
        std::printf("%s\n", check.error->c_str());
    else
        std::printf("%s\n", check.anotherRunning ? "another" : "held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
