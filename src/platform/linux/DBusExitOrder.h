#pragma once

namespace quellmoor::platform {

// Qt's D-Bus thread is stopped by a static destructor as the program exits, and it may still
// be handling a late message from the bus then. Qt's registry of meta types must outlive that
// thread, or the message's types are read from freed memory and the heap is corrupted. Static
// objects are torn down in the reverse order of their making, so the registry has to be made
// before the first bus connection: call this first thing where Qt starts (the window's
// entry; the command line uses no Qt D-Bus).
void buildMetaTypeRegistryBeforeDBus();

} // namespace quellmoor::platform
