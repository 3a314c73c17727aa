#pragma once

// What keeps every output of a run off the reports it was made from: a report reached
// through a link, or by another name for its file, is still the report.

#include <sys/types.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace kelvo {

/// A file by what it is on disk, so that "x.BOM", "./x.BOM" and a link to it are one.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;

    /// The file a path reaches, through links.
    static FileId Of(const std::string& path);
    /// What stands at the name itself, a link as a link: what replacing the name takes away.
    static FileId AtName(const std::string& path);
    bool operator==(const FileId& other) const
    {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

/// The file name of a path in ASCII lower case: outputs are replaced by a rename, so only
/// an output of the same name (in some letter case, where the file system ignores it)
/// can be one written before.
std::string FoldedName(const std::string& path);

/// The reports of a run, looked up once, and the question every output asks before it is
/// written: would it destroy one of them?
class ReportGuard {
public:
    explicit ReportGuard(const std::vector<std::string>& reports);

    /// What report i is on disk.
    const FileId& Id(std::size_t i) const { return reports_[i].id; }
    /// Why writing path would destroy a report of the run (report `own`, the one the
    /// output is made from, or another, reached through a link or by another name), or
    /// "", the link a report was named by included. what names the output in the reason
    /// ("the list", "the workbook").
    std::string Harm(const std::string& path, std::size_t own, const std::string& what) const;

private:
    struct NamedReport {
        std::string name;
        FileId id;      // the file its name reaches
        FileId atName;  // what stands at its name: the link, where it was named by one
    };
    std::vector<NamedReport> reports_;
    // The reports' file names, as FoldedName gives them: an output's name is looked up
    // there, not compared with every report of a batch.
    std::unordered_set<std::string> foldedNames_;
    bool allPlain_ = true;  // every report a file of one name, reached by no link
};

}  // namespace kelvo
