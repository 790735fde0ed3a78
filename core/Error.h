#pragma once
// The one error type of the engine. Its text is what the user sees: it names the file concerned.
#include <stdexcept>
#include <string>
#include <utility>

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

// An output was not written because its name is held by a file that stays as it is: one that may
// not be replaced without asking, or (for an output that never replaces) any file at all.
class ExistingFileKept : public Error {
public:
    ExistingFileKept(std::string path, const std::string& text) : Error(text), m_path(std::move(path)) {}
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace folidex
