// The gallery library file: decoded as a start reads it; a document that
// decodes is written again and must read back to the same records, or the
// next save would lose the library.

#include "app/library/library_codec.h"
#include "fuzz/fuzz_support.h"

using namespace vf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedLibrary decoded;
    try {
        decoded = decodeGalleryLibrary(fuzz::bytesOf(data, size));
    } catch (const LibraryFormatError&) {
        return 0;
    }
    const QByteArray written =
        encodeGalleryLibrary(decoded.workingItems, decoded.modifiedAt, decoded.history);
    DecodedLibrary again;
    try {
        again = decodeGalleryLibrary(written);
    } catch (const LibraryFormatError& e) {
        fuzz::broken("a decoded library does not read back", e.what());
    }
    if (again.workingItems != decoded.workingItems || again.history != decoded.history) {
        fuzz::broken("a decoded library reads back to other records");
    }
    return 0;
}
