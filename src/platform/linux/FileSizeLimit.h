#pragma once

// A write past the process's file-size limit (ulimit -f) ends the process with SIGXFSZ by
// default, in the middle of appending to the log: the outcome is never told and the entry
// is left cut off. With this, such a write fails as a write (EFBIG), which the log reports
// and rolls back like a full disk. A handler that does nothing is used rather than ignoring
// the signal, as an ignored signal would stay ignored in the programs we start (the editor).
void letWritesPastTheFileSizeLimitFail();
