/*
 * Bounds the nesting, key count and string length of a JSON text in one pass, without building
 * values. jsonNestingWithin reuses jsonTextWithin with the other two limits set to the text's own
 * length, which neither count can exceed.
 */
#include "app/base/json_depth.h"

namespace vf {

bool jsonNestingWithin(const char* begin, const char* end, int maxDepth) {
    JsonTextLimits limits;
    limits.maxDepth = maxDepth;
    limits.maxKeys = end - begin;
    limits.maxStringBytes = end - begin;
    return jsonTextWithin(begin, end, limits);
}

bool jsonTextWithin(const char* begin, const char* end, const JsonTextLimits& limits) {
    int depth = 0;
    std::ptrdiff_t keys = 0;
    const char* stringStart = nullptr;  // the opening quote while inside a string
    for (const char* p = begin; p != end; ++p) {
        const char c = *p;
        if (stringStart) {
            if (c == '\\') {
                // Skips the escaped byte, so that \" does not end the string. When the text ends
                // right after the backslash, stringStart stays set and the final check still
                // measures the string.
                if (++p == end) {
                    break;
                }
            } else if (c == '"') {
                // The quotes are not counted: for "ab" the distance is 3 and the length 2.
                if (p - stringStart - 1 > limits.maxStringBytes) {
                    return false;
                }
                stringStart = nullptr;
            }
            continue;
        }
        switch (c) {
            case '"':
                stringStart = p;
                break;
            case ':':
                if (++keys > limits.maxKeys) {
                    return false;
                }
                break;
            case '[':
            case '{':
                if (++depth > limits.maxDepth) {
                    return false;
                }
                break;
            case ']':
            case '}':
                // Stray closing brackets must not push the depth below zero, or "]]" would let
                // later text nest two levels deeper than allowed.
                if (depth > 0) {
                    --depth;
                }
                break;
            default:
                break;
        }
    }
    // An unterminated string is refused by the parser; its length still counts.
    return !stringStart || end - stringStart - 1 <= limits.maxStringBytes;
}

}  // namespace vf
