#pragma once

namespace quellmoor::platform {

// How the system writes a path. Posix: '/' parts folders, and only a path starting with it is
// absolute; a backslash is a character of a name. Windows: '\' and '/' both part folders, and a
// path is absolute from a drive ("C:\") or a share ("\\server\share"); names match in any case.
enum class PathStyle { Posix, Windows };

} // namespace quellmoor::platform
