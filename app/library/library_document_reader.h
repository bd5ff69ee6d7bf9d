#pragma once

#include "app/library/library_codec.h"

namespace vf {

// Reads the library document from its UTF-8 text in one pass over the
// parser's events, making the records as their objects end, without a tree
// of the whole document. The outcome is the one the read rules give for the
// parsed document: a syntax error first, then a top level that is no
// object, another version, the recent shows in order and the working
// selection, each record's keys checked in the order the rules check them,
// the last of a repeated key counting. Does not check the nesting depth:
// the caller does that first.
DecodedLibrary readLibraryDocument(const char* begin, const char* end);

}  // namespace vf
