#pragma once

namespace quellmoor::platform {

// Signals that end the process in the middle of a write by default. With these, such a write
// fails as a write, which the caller reports: a handler that does nothing is used rather than
// ignoring the signal, as an ignored signal would stay ignored in the programs we start (the
// editor).

// A write past the process's file-size limit (ulimit -f) would end the process with SIGXFSZ in
// the middle of appending to the log: the outcome never told, the entry left cut off. It fails
// with EFBIG instead, which the log reports and rolls back like a full disk.
void letWritesPastTheFileSizeLimitFail();

// A write into a pipe whose reader has gone (quellmoor --sync | true) would end the process
// with SIGPIPE before it could say so. It fails with EPIPE instead, which standard output's
// writer reports.
void letWritesToAClosedPipeFail();

} // namespace quellmoor::platform
