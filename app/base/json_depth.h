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

// What a JSON text from a peer may hold at most. The largest legal body or
// reply (a display state with a shuffle order of 10,000 items, a page of 500
// items, a create body with 32 items) has a few thousand values and a few
// hundred keys; any object key costs the parser a map insertion, so the
// count of keys is bounded before a parse starts.
struct JsonTextLimits {
    int maxDepth = kMaxJsonDepth;
    // Object keys in the whole text.
    std::ptrdiff_t maxKeys = 4096;
    // Bytes of one string as written, escapes included.
    std::ptrdiff_t maxStringBytes = 65536;
};

// True when the text keeps within the limits. Like jsonNestingWithin, one
// linear pass that does not check the text is JSON; a key is counted at
// every ':' outside a string.
bool jsonTextWithin(const char* begin, const char* end, const JsonTextLimits& limits);

}  // namespace vf
