#pragma once

#include <QString>

// The outcome of a core operation: success, or a failure with the message
// that the user is shown. The core never throws across the event loop.
struct [[nodiscard]] Result
{
    bool Ok = true;
    QString Message;

    static Result Success() { return {}; }
    static Result Failure(const QString &message) { return {false, message}; }

    explicit operator bool() const { return Ok; }
};
