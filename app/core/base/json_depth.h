#pragma once

#include <cstddef>

namespace vf {

// The deepest nesting of arrays and objects a JSON text of a file or of a
// peer may have. Stored records and wire bodies nest a few levels; the limit
// keeps a hostile text from exhausting the stack of a recursive reader.
inline constexpr int kMaxJsonDepth = 64;

// True when no array or object in the text nests deeper than maxDepth.
// One linear pass over the bytes that skips strings; it does not check that
// the text is JSON, so it runs before any parse.
bool jsonNestingWithin(const char* begin, const char* end, int maxDepth = kMaxJsonDepth);

}  // namespace vf
