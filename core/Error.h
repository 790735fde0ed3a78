#pragma once
// The one error type of the engine. Its text is what the user sees: it names the file concerned.
#include <stdexcept>
#include <string>

namespace folidex {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes that do not hold the structure a reader expects (a database cut short, an offset outside the file).
class FormatError : public Error {
public:
    using Error::Error;
};

} // namespace folidex
