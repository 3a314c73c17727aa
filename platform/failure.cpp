/*
 * Turns a failure's kind and fields into the words a user reads: a headline, a detail, and whether
 * the headline is enough by itself.
 */
#include "failure.h"

namespace kelvo {

std::string Failure::Text() const
{
    switch (kind) {
    case Kind::FileInUse: return "File in Use...";
    case Kind::FileError: return "File Error...";
    case Kind::FileFormat: return "File Format Error...";
    case Kind::NoItems: return "file error";
    case Kind::Overflow: return "parts count overflow";
    case Kind::ConversionError: return reason;
    // Here reason holds the other report's name, not an explanation.
    case Kind::WouldReplace: return "would replace " + file + " written for " + reason;
    case Kind::OutOfMemory: return "out of memory";
    case Kind::NegativeQuantity: return reason;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn of a kind left out.
    return reason;
}

std::string Failure::Detail() const
{
    if (kind == Kind::WouldReplace) return std::string();  // the text names both files
    if (kind == Kind::FileInUse) return reason;            // a sentence that names the file
    // The reason is already the headline for these kinds, so only the place is added.
    if (kind == Kind::ConversionError || kind == Kind::NegativeQuantity) return "line " + std::to_string(line);
    return file.empty() ? reason : file + ": " + reason;
}

bool Failure::TextSaysAll() const
{
    return kind == Kind::WouldReplace || kind == Kind::Overflow || kind == Kind::OutOfMemory;
}

}  // namespace kelvo
