#pragma once
// Errors of the table engine. Every failure that a user can cause (a damaged
// file, a bad definition, a value a field cannot take) is reported with an
// Error whose text names the file and, where it applies, the field and record.
#include <stdexcept>
#include <string>

namespace xbase {

class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Thrown by long operations when the progress callback asks to stop. The
// operation has then left the table and its files as they were before it.
class Cancelled : public Error
{
public:
    Cancelled() : Error("Stopped by the user") {}
};

} // namespace xbase
