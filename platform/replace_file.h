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

// Creates `temp_path` as a new file for writing (in text mode, or binary
// with REPLACE_FILE_BINARY among `flags`), readable and
// writable by its owner only, so that nobody else can read the settings
// while they are being written. Fails (null) when anything, a symbolic link
// included, already sits at that path.
FILE* replace_file_create_temp(const char* temp_path, int flags);

// Flushes `temp` and pushes its content to the disk. 1 on success.
int replace_file_sync(FILE* temp);

// Gives `temp_path` the permission bits of `target` when `target` exists,
// else those a newly created file gets (0666 less the umask). 1 on success.
int replace_file_copy_mode(const char* target, const char* temp_path);

// Moves `temp_path` over `target` in one step. 1 on success.
int replace_file_commit(const char* temp_path, const char* target);

// How many names replace_file_create_unique_temp tries.
constexpr int REPLACE_FILE_TEMP_ATTEMPTS = 100;

// Creates a temporary file for `target` beside it, under a name of its own
// ("<target>.<process id>-<count>.tmp") as replace_file_create_temp does;
// a name already taken is never touched, the next one is tried. The path
// goes to *temp_path (a heap string, free()); null (and *temp_path null)
// when no name could be had.
FILE* replace_file_create_unique_temp(const char* target, char** temp_path, int flags);

// Writes the new content into the temporary file; 1 when every write
// succeeded.
typedef int (*ReplaceFileWriter)(FILE* temp, const void* context);

// How a file is replaced (or-ed together).
enum ReplaceFileFlags {
  // Push the content to the disk before the move, so that a power cut
  // leaves the old file or the new one. Without it the move alone still
  // keeps readers from ever seeing a cut file.
  REPLACE_FILE_SYNC = 1,
  // In a folder that is not writable, where no temporary file can be made,
  // a writable regular file is rewritten in place instead (a reader may then
  // see it cut, and a crash may leave it so).
  REPLACE_FILE_IN_PLACE_FALLBACK = 2,
  // The content is bytes, not text: no line-end translation where the
  // system has one (Windows).
  REPLACE_FILE_BINARY = 4,
};

// Replaces the file at `path` with what `write` puts into a temporary file
// (opened in text mode; `context` is handed to it) by the steps above: the
// target is checked, the content goes into a temporary file of its own
// beside it, which is synced when the flags ask, given the target's mode and
// moved over the target. 1 when done; on any failure the target is left as it
// was and the temporary file removed. When the target may not be replaced
// only because its folder is not writable, REPLACE_FILE_IN_PLACE_FALLBACK
// writes it in place.
int replace_file_with_writer(const char* path, ReplaceFileWriter write, const void* context, int flags);

// replace_file_with_writer with `text` as the content (text mode, nothing
// added).
int replace_file_with_text(const char* path, const char* text, int flags);
