// Replacing a file in one step: the few operating-system calls that the
// preferences writer and the PHT export need beyond standard C.
//
// The writer puts the new content into a temporary file in the same folder
// and moves it over the target, so the target is at every moment either the
// old file or the new one. These helpers check beforehand that the target
// may be replaced at all, resolve a symbolic link to the file it names, push
// the temporary file to the disk, give it the target's permissions and make
// the move. POSIX and Windows branches; both writers reach the operating
// system only through these.
#pragma once

#include <cstdio>

// The path to replace when the writer is asked to write `path`: the file a
// symbolic link names (so the link survives), otherwise `path` itself. A new
// heap string (free()), or null for a link that names nothing.
char* replace_file_target(const char* path);

// 1 when `target` may be replaced: it is absent or a regular file whose
// permission bits grant writing and which this user may write, and its
// folder passes the same two tests. The permission bits are checked apart
// from the access test so that a read-only file refuses even a user (such as
// root) whom the system would let write anyway.
int replace_file_allowed(const char* target);

// Creates `temp_path` as a new file for writing in text mode, readable and
// writable by its owner only, so that nobody else can read the settings
// while they are being written. Fails (null) when anything, a symbolic link
// included, already sits at that path.
FILE* replace_file_create_temp(const char* temp_path);

// Flushes `temp` and pushes its content to the disk. 1 on success.
int replace_file_sync(FILE* temp);

// Gives `temp_path` the permission bits of `target` when `target` exists,
// else those a newly created file gets (0666 less the umask). 1 on success.
int replace_file_copy_mode(const char* target, const char* temp_path);

// Moves `temp_path` over `target` in one step. 1 on success.
int replace_file_commit(const char* temp_path, const char* target);

// Writes the new content into the temporary file; 1 when every write
// succeeded.
typedef int (*ReplaceFileWriter)(FILE* temp, const void* context);

// Replaces the file at `path` with what `write` puts into a temporary file
// (opened in text mode; `context` is handed to it) by the steps above: the
// target is checked, the content goes into "<target>.tmp", which is synced,
// given the target's mode and moved over the target. 1 when done; on any
// failure the target is left as it was and the temporary file removed.
int replace_file_with_writer(const char* path, ReplaceFileWriter write, const void* context);

// Replaces the file at `path` with `text` (written in text mode, nothing
// added) by the steps above: the target is checked, the text goes into
// "<target>.tmp", which is synced, given the target's mode and moved over the
// target. 1 when done; on any failure the target is left as it was and the
// temporary file removed.
int replace_file_with_text(const char* path, const char* text);
