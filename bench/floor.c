/* The floor a conversion is measured against: for each report named, read it whole and
 * write two files of the given sizes beside it, each through a temporary file and a
 * rename, as the lists are written. Nothing is parsed or formatted.
 * With --safe first, the same work through the system calls kelvo-convert makes for its
 * safety (a report looked at before the run; for each list the target looked at, two
 * spreadsheet lock files looked for, a nameless new file, a descriptor of its own to
 * write and close, a link and a rename into place; one folder descriptor for the run):
 * what those calls cost without any parsing or formatting.
 * Usage: kelvo_floor [--safe] ALLBYTES CNTBYTES REPORT... */

#define _GNU_SOURCE /* O_TMPFILE */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char buffer[1 << 20];

static int WriteFile(const char* path, long bytes)
{
    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.tmp", path);
    int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || fchmod(fd, 0644) != 0) return -1;
    while (bytes > 0) {
        long chunk = bytes < (long)sizeof buffer ? bytes : (long)sizeof buffer;
        if (write(fd, buffer, (size_t)chunk) != chunk) return -1;
        bytes -= chunk;
    }
    if (close(fd) != 0) return -1;
    return rename(temporary, path);
}

static int WriteFileSafely(int folder, const char* name, long bytes)
{
    struct stat old;
    char lock[4096];
    fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW);
    snprintf(lock, sizeof lock, ".~lock.%s#", name);
    if (openat(folder, lock, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC) >= 0) return -1;
    snprintf(lock, sizeof lock, "~$%s", name);
    if (openat(folder, lock, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC) >= 0) return -1;
    const int fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    const int writer = fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (writer < 0) return -1;
    while (bytes > 0) {
        long chunk = bytes < (long)sizeof buffer ? bytes : (long)sizeof buffer;
        if (write(writer, buffer, (size_t)chunk) != chunk) return -1;
        bytes -= chunk;
    }
    char source[64];
    char temporary[4096];
    snprintf(source, sizeof source, "/proc/self/fd/%d", fd);
    snprintf(temporary, sizeof temporary, ".floor-%s", name);
    if (close(writer) != 0 || linkat(AT_FDCWD, source, folder, temporary, AT_SYMLINK_FOLLOW) != 0 ||
        renameat(folder, temporary, folder, name) != 0) {
        return -1;
    }
    return close(fd);
}

int main(int argc, char** argv)
{
    const int safe = argc > 1 && strcmp(argv[1], "--safe") == 0;
    argv += safe;
    argc -= safe;
    if (argc < 4) return 2;
    long allBytes = atol(argv[1]);
    long cntBytes = atol(argv[2]);
    /* Only the bytes it writes: touching the whole buffer would cost a small report
     * more than its conversion. */
    long most = allBytes > cntBytes ? allBytes : cntBytes;
    memset(buffer, 'x', most < (long)sizeof buffer ? (size_t)most : sizeof buffer);
    const int folder = safe ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    for (int i = 3; i < argc && safe; ++i) {
        struct stat info;
        lstat(argv[i], &info);
    }
    for (int i = 3; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 1;
        if (safe) {
            struct stat info;
            if (fstat(fd, &info) != 0 || read(fd, buffer, (size_t)info.st_size + 1) < 0) return 1;
        } else {
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
        }
        close(fd);
        char path[4096];
        snprintf(path, sizeof path, "%s.all", argv[i]);
        if ((safe ? WriteFileSafely(folder, path, allBytes) : WriteFile(path, allBytes)) != 0) return 1;
        snprintf(path, sizeof path, "%s.cnt", argv[i]);
        if ((safe ? WriteFileSafely(folder, path, cntBytes) : WriteFile(path, cntBytes)) != 0) return 1;
        printf("%s\n%s\n", argv[i], argv[i]);
    }
    return 0;
}
