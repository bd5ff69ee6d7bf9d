#pragma once

// What every fuzz target shares. fuzz_support.cpp defines libFuzzer's
// LLVMFuzzerInitialize for all of them: a core application object for the
// Qt classes that want one, and logging that formats every record (so that a
// text from the input reaches the log formatting) without printing it.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace vf::fuzz {

QByteArray bytesOf(const uint8_t* data, size_t size);

// Stops the run at an input that broke what a reader promises; libFuzzer
// keeps the input. `detail` (e.g. an exception's text) follows the words.
[[noreturn]] void broken(const char* what, const char* detail = nullptr);

}  // namespace vf::fuzz
