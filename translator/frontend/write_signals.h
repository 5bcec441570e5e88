// Writes that fail end as failed writes. A file grown past the size limit
// (`ulimit -f`) or standard output into a pipe whose reader has gone
// would raise SIGXFSZ or SIGPIPE and kill vx on the spot, with no message
// and its temporary files left; with the signals ignored the write fails
// with EFBIG or EPIPE instead, the export reports it, removes its
// temporary files and keeps the older output, and the run ends with 1.
#pragma once

// Ignores SIGXFSZ and SIGPIPE (at start-up).
void Ignore_Write_Signals();

// `status`, or 1 when standard output or the error stream could not be
// written (said on the error stream while it still works).
int Status_After_Standard_Streams(int status);
