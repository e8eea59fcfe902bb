// Names that are no regular file. Reading a pipe (FIFO) or a socket waits for
// a writer that may never come, a device may never end (or wait at a
// terminal), and a folder holds no text: a program that reads a whole file
// the user named refuses these before it opens them (open_without_waiting of
// replacing_files.h keeps the open itself from waiting).
#pragma once

// What name is when it is no regular file: "a folder", "a pipe (FIFO)", "a
// socket" or "a device"; nullptr for a regular file (also through a symbolic
// link) and for a name that cannot be examined (which then fails to open as
// usual).
const char* special_file_kind(const char* name);
