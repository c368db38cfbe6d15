#pragma once
// An error returned instead of thrown by the save-file code: a short type name and a
// message, logged by callers as "<type> <message>".
#include <string>

namespace vantu {

struct FileError {
    std::string type;
    std::string message;

    static FileError NotFound(const std::string& path) {
        return {"FileNotFound", "Could not find file '" + path + "'."};
    }
    static FileError Io(const std::string& message) { return {"IOError", message}; }
    static FileError Format(const std::string& message) { return {"FormatError", message}; }
    static FileError HashMismatch() { return {"InvalidDataError", "hash value not match."}; }
    static FileError TooLarge(const std::string& path, unsigned long long size,
                              unsigned long long limit) {
        return {"FileTooLarge", "'" + path + "' holds at least " + std::to_string(size) +
                                    " bytes, more than the " + std::to_string(limit) +
                                    " allowed; not read."};
    }

    bool IsNotFound() const { return type == "FileNotFound"; }
    std::string ToString() const { return type + " " + message; }
};

}  // namespace vantu
