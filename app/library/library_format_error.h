#pragma once

#include <stdexcept>

namespace vf {

// A document or record that breaks the read rules of the library file.
class LibraryFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A well-formed document of a version this build does not read.
class LibraryVersionError : public LibraryFormatError {
  public:
    using LibraryFormatError::LibraryFormatError;
};

}  // namespace vf
