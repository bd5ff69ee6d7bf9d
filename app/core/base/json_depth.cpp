/*
 * Measures bracket depth in one pass without recursion or allocation, stopping at the first
 * bracket that goes too deep.
 */
#include "app/core/base/json_depth.h"

namespace vf {

bool jsonNestingWithin(const char* begin, const char* end, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (const char* p = begin; p != end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not close the string. A backslash as the
                // last byte must leave the loop here, before the loop's own increment steps past
                // the end.
                if (++p == end) {
                    break;
                }
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > maxDepth) {
                    return false;
                }
                break;
            case ']':
            case '}':
                // Stray closers must not earn credit: with a limit of 2, "]][[[" still reaches 3
                // and fails.
                if (depth > 0) {
                    --depth;
                }
                break;
            default:
                break;
        }
    }
    return true;
}

}  // namespace vf
