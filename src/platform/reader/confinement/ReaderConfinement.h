#pragma once

#include <linux/filter.h>

#include <string>
#include <vector>

namespace velk::platform::reader {

// What a reader (the model reader, the image reader) may do, whatever a file makes the third-party code inside it
// attempt.
//
// Three layers, each kept for good once in place and passed on to anything the process starts:
// - The start filter (system calls, seccomp), installed by the program between fork and exec, so that no reader
//   runs without it: no file or folder is created, written, removed, renamed or changed; no socket; no other
//   process is read, traced or given a descriptor; no System V memory; no process but threads. Until the reader's
//   own code runs it still lets the reader be loaded (exec, the loader's files) and confine itself further.
// - The reader's view of files (Landlock), which the reader takes on as its first act, before any request: it
//   reads only the folders and files of its View (a model reader: the model's folder, everything beneath it, and
//   a material library outside it that the model names, as the very file the program opened and judged; an image
//   reader: nothing), writes none, cannot signal or reach the abstract sockets of any
//   process outside itself, and reaches no network. Without Landlock in the kernel there is no view: see below.
// - The reading filter (system calls, seccomp), its second act: an allow-list. It reads what it opened, takes
//   requests and the model's descriptor on its input, writes its reply and its error output, maps memory, signals
//   only itself, and reads only its own limits. It makes no thread: each would take one of the process
//   ids all the user's programs share, and no limit the kernel offers holds for one process alone. Everything
//   else fails (EPERM, or the error named in the table of rules with its reason, ReaderConfinement.cpp).
// Sanitizer builds add only what their runtimes need: LeakSanitizer stops the threads at exit from a task of its
// own that shares the memory and traces them, and lists them in /proc (names only); the runtimes test memory by
// writing it into a pipe of their own, and read their suppression files and the reader's own binaries; under
// ThreadSanitizer files may be opened to write until the reader's own filter is in place.
//
// Beside these the program starts each reader in a session and process group of its own with no terminal (its
// error output is a pipe the program reads, and passes on to its own as plain text), with none of the program's
// descriptors or environment, with limits on its address space, processor time, stack and file size, and with a
// death signal; it ends the whole group. The model comes as a descriptor the program opened, so the reader reads
// the file the program checked, whatever its path names by then.
//
// What a compromised reader can still do (the trust model):
// - Answer with any scene within the bounds it was given, wrong but well-formed: the program decodes a copy under
//   its own checks, so the worst is a wrong or refused import, never harm to the program's memory.
// - Read whatever its view holds: the model's folder with everything beneath it, and the material libraries the
//   program let it read outside (ModelReaderProcess.h says which), each granted as the very file the program opened
//   and judged, not by its path. It can put what it read into its reply, so into
//   the user's scene. That includes a file hard-linked into the folder from elsewhere: Landlock grants by path, and
//   a hard link is the file itself under a name in the folder. It is not mended: making one takes the right to
//   write in that folder and, under the kernel's protected_hardlinks, to own the file or to write it, and whoever
//   has those can as well copy the file there, or change the model itself.
// - Learn that a path exists and its size, times and owner (stat is not governed by Landlock), anywhere. It learns
//   no link's target: readlink answers that nothing is a link (EINVAL) in the builds users run, so that a link in
//   the folder does not tell the names of the folders outside it that it leads to. Sanitizer builds, whose runtimes
//   follow their own paths, let readlink through.
// - An image reader (ImageReaderProcess.h) has the same confinement with a view of no file at all: it reads only the
//   images the program opens for it, each a file whose first bytes show a PNG, JPEG, TGA or BMP image, and answers
//   with pixels, which reach the view and never the scene. Taken over by one image, a kept image reader can answer
//   the later images it is given with pixels of its choosing.
// - Use its processor time and memory up to its limits (its memory limit counts the memory it shares with the
//   program too), and keep a kept reader's state for the next file of the same view (see ModelReaderProcess.h);
//   kept, it is ended past an idle budget of processor and wall-clock time (platform/reader/KeptReader.h).
// - Where the kernel has no Landlock (both filters still hold): read any file the user can read, the program's
//   /proc entries included (its environment, and its memory on a kernel without Yama's ptrace scope).
// Before its first act only the loader and the reader's own start run, on no input of the file's.
// It cannot: write, create or remove any file; reach any network or local socket; start a program, a process or
// (once its own code runs) a thread; read another process's memory by system call, trace it, take its descriptors or
// change its limits; leave System V or POSIX shared memory behind; type into a terminal; or outlive the program.
class ReaderConfinement {
public:
    // The files a reader may read, given to it on its command line by the program that starts it.
    struct View {
        // Read with everything beneath them.
        std::vector<std::string> folders;
        // Read alone.
        std::vector<std::string> files;

        bool operator==(const View& other) const { return folders == other.folders && files == other.files; }
        // The view as arguments of the reader's command line, and back; false for arguments that are no view.
        std::vector<std::string> Arguments() const;
        static bool FromArguments(int argc, const char* const* argv, View& view);
    };

    using Program = std::vector<sock_filter>;

    // The start filter as a program of the kernel's; false with the reason when it could not be made.
    static bool BuildStartFilter(Program& program, std::string& error);
    // Installs a built program in the calling process for good: only system calls, so that it may run between
    // vfork and exec. False when the kernel refused it.
    static bool Install(const Program& program);
    // The reader's first act: takes on its view of files where the kernel has Landlock, then the reading filter
    // (through libseccomp, writing nothing). False with the reason when either could not be put in place.
    static bool ConfineReader(const View& view, std::string& error);
    // The version of Landlock's interface the running kernel offers; 0 when it has none.
    static int LandlockVersion();
};

} // namespace velk::platform::reader
