// What the picture-file library asks of the file system, seen from its tests.
// The test program defines rename, unlink, fsync and opendir itself; the dynamic linker
// finds a program's own definitions before the C library's, so the library's
// calls arrive there, are logged while a log is open, and go on to the C
// library. A rename can also be made to fail as between two file systems.
#pragma once

#include <string>
#include <vector>

namespace SystemCallLog {

// Starts an empty log.
void Start();
// Ends the log and answers its entries, oldest first: "rename FROM TO",
// "unlink PATH", "fsync PATH" (the path the descriptor was opened on),
// "opendir PATH".
std::vector<std::string> Stop();

// Until called again with "", rename of exactly from fails with EXDEV, as it
// does when the target lies on another file system.
void FailRenamesOf(const std::string& from);

}  // namespace SystemCallLog
