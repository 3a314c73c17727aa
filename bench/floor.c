/* The floor a conversion is measured against: for each report named, read it whole and
 * write two files of the given sizes beside it, each through a temporary file and a
 * rename, as the lists are written. Nothing is parsed or formatted.
 * Usage: kelvo_floor ALLBYTES CNTBYTES REPORT... */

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

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    long allBytes = atol(argv[1]);
    long cntBytes = atol(argv[2]);
    /* Only the bytes it writes: touching the whole buffer would cost a small report
     * more than its conversion. */
    long most = allBytes > cntBytes ? allBytes : cntBytes;
    memset(buffer, 'x', most < (long)sizeof buffer ? (size_t)most : sizeof buffer);
    for (int i = 3; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 1;
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        close(fd);
        char path[4096];
        snprintf(path, sizeof path, "%s.all", argv[i]);
        if (WriteFile(path, allBytes) != 0) return 1;
        snprintf(path, sizeof path, "%s.cnt", argv[i]);
        if (WriteFile(path, cntBytes) != 0) return 1;
        printf("%s\n%s\n", argv[i], argv[i]);
    }
    return 0;
}
