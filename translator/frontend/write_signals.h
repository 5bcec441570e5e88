// Writes that fail end as failed writes. A file grown past the size limit
// (`ulimit -f`) or standard output into a pipe whose reader has gone
// would raise SIGXFSZ or SIGPIPE and kill vx on the spot, with no message
// and its temporary files left; with the signals ignored the write fails
// with EFBIG or EPIPE instead, the export reports it, removes its
// temporary files and keeps the older output, and the run ends with 1.
// Standard output that cannot be written is said at the end, with why.
#pragma once

// Ignores SIGXFSZ and SIGPIPE (at start-up).
void Ignore_Write_Signals();

// A standard stream that is closed at start-up (">&-") is held open on
// /dev/null the wrong way round, so that the first file vx opens does not
// take its number (and its messages) and a write to it fails as a write to
// a closed stream does, with EBADF.
void Hold_Closed_Standard_Streams();

// Flushes standard output, keeping the cause of a failed write: it is gone
// from errno by the time the run ends, and the last flush may have nothing
// left to write.
void Flush_Standard_Output();

// `status`, or 1 when standard output or the error stream could not be
// written (said on the error stream while it still works, with the cause:
// a full disk, a closed stream, a pipe whose reader has gone).
int Status_After_Standard_Streams(int status);
