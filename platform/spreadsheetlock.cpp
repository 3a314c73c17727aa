#include "spreadsheetlock.h"

#include "paths.h"

#include "celltext.h"
#include "codepage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvo {

namespace {

/// Up to 64 characters of a holder's name, as UTF-8, without control characters.
std::string CleanHolder(std::string text)
{
    if (!IsUtf8(text)) text = CodePageDecoder("CP1252").ToUtf8(text);  // Excel writes its ANSI code page
    std::string clean;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size() && characters < 64;) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        const bool control = c < 0x20 || c == 0x7f || (c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0);
        if (!control) {
            clean.append(text, i, length);
            ++characters;
        }
        i += length;
    }
    const std::size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return clean.substr(first, clean.find_last_not_of(' ') + 1 - first);
}

/// LibreOffice's lock file is one line "LockedBy,login,host,date,profile;", with a
/// backslash before a comma, semicolon or backslash in a field. Who holds the file (the
/// name in the office profile, else the login name) and where.
void LibreOfficeHolder(const std::string& bytes, SpreadsheetLockFile& lock)
{
    std::string fields[3];
    std::size_t field = 0;
    for (std::size_t i = 0; i < bytes.size() && field < 3; ++i) {
        const char c = bytes[i];
        if (c == '\\' && i + 1 < bytes.size()) {
            fields[field] += bytes[++i];
        } else if (c == ',') {
            ++field;
        } else if (c == ';' || c == '\n') {
            break;
        } else {
            fields[field] += c;
        }
    }
    const std::string lockedBy = CleanHolder(fields[0]);
    lock.user = lockedBy.empty() ? CleanHolder(fields[1]) : lockedBy;
    lock.host = CleanHolder(fields[2]);
}

/// Excel's owner file starts with the length of the user's name, then the name.
void ExcelHolder(const std::string& bytes, SpreadsheetLockFile& lock)
{
    if (bytes.empty()) return;
    const std::size_t length = static_cast<unsigned char>(bytes[0]);
    if (length == 0 || length + 1 > bytes.size()) return;
    lock.user = CleanHolder(bytes.substr(1, length));
}

}  // namespace

std::optional<SpreadsheetLockFile> FindSpreadsheetLock(int folder, const std::string& name)
{
    struct Lock {
        const char* program;
        std::string name;
        void (*holder)(const std::string&, SpreadsheetLockFile&);
    };
    const Lock locks[] = {{"LibreOffice", ".~lock." + name + "#", LibreOfficeHolder}, {"Excel", "~$" + name, ExcelHolder}};
    for (const Lock& lock : locks) {
        // Opening is the test: one call where there is no lock file, the common case. A
        // regular file, one this user may not read, or a link (never followed) is a lock;
        // a name too long to exist or a folder is none, and a lack of descriptors shows
        // as itself when the new file is made.
        const int fd = openat(folder, lock.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno != EACCES && errno != ELOOP) continue;
        SpreadsheetLockFile found{lock.program, lock.name, "", ""};
        if (fd >= 0) {
            struct stat info {};
            const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
            char bytes[512];
            const ssize_t got = regular ? read(fd, bytes, sizeof bytes) : 0;
            ::close(fd);
            if (!regular) continue;
            if (got > 0) lock.holder(std::string(bytes, static_cast<std::size_t>(got)), found);
        }
        return found;
    }
    return std::nullopt;
}

std::optional<SpreadsheetLockFile> FindSpreadsheetLock(const std::string& path)
{
    const FolderAndName where = SplitPath(path);
    const int fd = open(where.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<SpreadsheetLockFile> lock = FindSpreadsheetLock(fd, where.name);
    ::close(fd);
    return lock;
}

Result SpreadsheetLock(int folder, const std::string& name)
{
    const std::optional<SpreadsheetLockFile> lock = FindSpreadsheetLock(folder, name);
    if (!lock) return std::nullopt;
    return Fail(Failure::Kind::FileInUse, name,
                name + " is open in a spreadsheet program" + (lock->user.empty() ? "" : " (" + lock->user + ")") +
                    ": close it and convert again, or delete " + lock->name + " if no program has it open");
}

}  // namespace kelvo
