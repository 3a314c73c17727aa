#include "reportguard.h"

#include "asciicase.h"
#include "paths.h"

#include <sys/stat.h>

namespace kelvo {

FileId FileId::Of(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    return {info.st_dev, info.st_ino, true};
}

FileId FileId::AtName(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return {};
    return {info.st_dev, info.st_ino, true};
}

std::string FoldedName(const std::string& path)
{
    return AsciiLower(ExtractFileName(path));
}

ReportGuard::ReportGuard(const std::vector<std::string>& reports)
{
    for (const std::string& report : reports) {
        struct stat info {};
        NamedReport named{report, {}, {}};
        if (lstat(report.c_str(), &info) == 0) {
            named.atName = {info.st_dev, info.st_ino, true};
            named.id = S_ISLNK(info.st_mode) ? FileId::Of(report) : named.atName;
            // A report reached through a link, or with another name for its file,
            // may stand at any output's name; others only at their own name.
            allPlain_ = allPlain_ && S_ISREG(info.st_mode) && info.st_nlink == 1;
        }
        foldedNames_.insert(FoldedName(report));
        reports_.push_back(std::move(named));
    }
}

std::string ReportGuard::Harm(const std::string& path, std::size_t own, const std::string& what) const
{
    if (allPlain_ && foldedNames_.count(FoldedName(path)) == 0) return std::string();
    const FileId atName = FileId::AtName(path);
    if (!atName.known) return std::string();
    // A regular file at the name is the report itself when it is what the report's name
    // reaches; anything at the name is a report's when that report was named by it.
    const auto is = [&](const NamedReport& r) { return atName == r.atName || atName == r.id; };
    if (own < reports_.size() && is(reports_[own])) return what + " would replace the BOM itself";
    for (const NamedReport& other : reports_) {
        if (is(other)) return what + " would replace the BOM " + other.name + " of this run";
    }
    return std::string();
}

}  // namespace kelvo
