// Folders: the few operating-system calls behind the program's settings
// folder and its installed files.
//
// Paths are byte strings as the system takes them. Folder names are joined
// with '/', which Windows accepts as well as '\'. Functions that hand out a
// path return a new heap string (free()), or null when there is none.
#pragma once

// The value of the environment variable, or null when it is unset. The
// string belongs to the environment: copy it before the environment changes.
const char* platform_environment(const char* name);

// The user's home folder: $HOME, else the password database's entry for the
// user (POSIX); %USERPROFILE%, else %HOMEDRIVE%%HOMEPATH% (Windows). Null
// when none of them gives a path.
char* platform_home_folder();

// 1 when the path is absolute: it starts with '/' (POSIX); with a drive
// letter and a slash, or with two slashes (Windows, either slash).
int platform_path_is_absolute(const char* path);

// Makes the folder and any missing folders above it, each readable only by
// the user (0700 on POSIX). 1 when the path is a folder afterwards, whether
// made now or already there; 0 otherwise (a file in the way, no permission).
int platform_make_folder(const char* path);

// Makes the folder the working folder. 1 on success.
int platform_change_folder(const char* path);

// 1 when the working folder is the folder at path, still in its place: 0
// when the working folder was removed (the process may still sit in it on
// POSIX), or path names another folder, or nothing.
int platform_working_folder_is(const char* path);

// The folder that holds the running program's executable, without a
// trailing slash; null when the system does not tell.
char* platform_program_folder();

// 1 when the path names a regular file that can be opened for reading.
int platform_readable_file(const char* path);

// Makes the console the program was started from its standard output and
// error, where the program has none of its own (a Windows GUI program
// started from a console) and they lead nowhere; nothing where they do
// (redirected to a file or a pipe) or on POSIX, where they always lead
// where the starter said.
void platform_console_attach();
