// Files written anew go to a temporary file beside the target, which takes
// the target's name only when every byte reached the disk: a full disk, a
// file-size limit or a failed write leaves the user's earlier file as it was.
// The temporary is an unnamed file where the file system allows it, named
// only once complete; elsewhere a hidden ".NAME.XXXXXX" that a termination
// signal (TERM, HUP, INT, QUIT at their default action) removes before the
// program ends. A name that is a symbolic link is written through: the file
// it leads to gets the new contents and the link stays.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>

// Opens name as fopen does, but never waits in the open: a pipe (FIFO) or
// socket is only opened for writing alone, and only while a reader is there
// (nobody may ever write to it or read from it). nullptr when it cannot be
// opened so.
FILE* open_without_waiting(const char* name, const char* mode);
// Opens name for writing from its start (mode "w" or "w+"): a regular file,
// or a name that does not exist yet, is written through a temporary file in
// the directory of the file (of the file a symbolic link leads to); from the
// first call on, a file-size limit makes writes fail (SIGXFSZ ignored); anything else (a device, a pipe) is opened directly,
// without waiting (open_without_waiting). nullptr when it cannot be opened.
FILE* open_replacing(const char* name, const char* mode);
// Opens name for appending (mode "a" or "a+"; reads find nothing). A regular
// file, or a name that does not exist yet, gets what is written in whole
// lines: each piece of up to about a megabyte, ended at a line end, goes in
// with one write while the file's lock (file_locks.h) is held, the rest at
// the close, so that runs appending to one file at the same time never cut
// into each other's lines, and one run's lines of a moment stay together.
// The open fails (errno EWOULDBLOCK) when another holder keeps the file's
// lock for the whole wait (file_lock_seconds()); a later piece that cannot
// get it fails the stream (close_replacing then says so). Anything else (a
// device, a pipe) is opened directly, without waiting. nullptr when it
// cannot be opened.
FILE* open_appending(const char* name, const char* mode);
// Closes the stream; for a stream of open_replacing the temporary file then
// replaces the target. 0 when all was written, EOF when a write, the close or
// the replacement failed (the target is then left untouched).
int close_replacing(FILE* stream);
// The file the stream will become: for a stream of open_replacing its
// target (which may not exist yet: false then), else the open file itself.
bool replacing_target_stat(FILE* stream, struct stat& info);
// Closes the stream and drops what was written to it: the target is left as
// it was (a stream opened directly is just closed).
void discard_replacing(FILE* stream);
// Writes size bytes as the whole new contents of name (through
// open_replacing): true when all of it reached the file; otherwise the
// target is left as it was.
bool write_whole_file(const char* name, const char* data, size_t size);
// Makes a folder from pattern (ending in XXXXXX, as mkdtemp) that a
// termination signal at its default action removes, as it removes the
// temporary files, when it is empty then; false when it cannot be made.
// remove_temporary_folder removes it (empty) and forgets it.
bool make_temporary_folder(char* pattern);
void remove_temporary_folder(const char* path);
// Gives back the signal dispositions the replacing opens changed (the
// termination signals' handler, SIGXFSZ ignored) where they are still as the
// opens left them: a library calls it when its host no longer runs the
// engine. No replacing stream may be open then.
void restore_file_signals();
// The file that name leads to through symbolic links (each relative link
// from its own folder); name itself when it is no link.
std::string linked_file(const char* name);
// Tests only: from now on write through named temporary files, as where
// the file system has no unnamed files.
void use_named_temporaries();
