#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvo {

/// What went wrong with a report or one of its outputs: the one value every operation
/// that can fail returns, from the file calls up to the window and the command line,
/// turned into the texts a user sees only there.
struct Failure {
    enum class Kind {
        FileInUse,        ///< "File in Use...": another program holds the file
        FileError,        ///< "File Error...": a file could not be read or written
        FileFormat,       ///< "File Format Error...": the report holds no line
        NoItems,          ///< "file error": no item section after the title
        Overflow,         ///< "parts count overflow": 10,000 rows or more
        ConversionError,  ///< an item number or quantity that is not an integer
        WouldReplace,     ///< an output this run already wrote for another report
        OutOfMemory,      ///< memory ran out while converting the report
        /// an item states a quantity below 0 where quantities are summed across items and
        /// reports (a purchase list, a comparison): it would cancel other items' parts
        NegativeQuantity,
    };

    Kind kind = Kind::FileError;
    std::string report;  ///< the report being converted, as it was named
    std::string file;    ///< the file that failed (the report or an output); may be ""
    std::string reason;  ///< the system's words or what was wrong ("Permission denied")
    /// The report's line (1-based, the title being line 1) where a conversion error or a
    /// negative quantity was found; 0 for any other failure.
    std::int64_t line = 0;
    /// The output of several reports (a purchase list) failed as a whole, not one of its
    /// reports: report then names the output, and no report is to blame.
    bool ofOutput = false;

    /// The text a user sees first: the result texts "File Error..." and the others, the
    /// conversion error's message, "would replace FILE written for REASON", "out of memory",
    /// "negative quantity -14".
    std::string Text() const;
    /// "FILE: reason" where a file is named, else the reason alone ("line N" for a
    /// conversion error or a negative quantity, whose text is its reason); nothing for
    /// WouldReplace, whose text says it all.
    std::string Detail() const;
    /// Whether Text() alone says it to a user, who is then shown no Detail(): a would-be
    /// replacement names both files, an overflow and a lack of memory need no more words.
    bool TextSaysAll() const;
};

/// Nothing, or what failed.
using Result = std::optional<Failure>;

inline Result Fail(Failure::Kind kind, std::string file = std::string(), std::string reason = std::string())
{
    return Failure{kind, std::string(), std::move(file), std::move(reason)};
}

}  // namespace kelvo
