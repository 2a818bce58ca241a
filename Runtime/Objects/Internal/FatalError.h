#pragma once

// Reports an error the object model cannot go on from, then ends the process.

[[noreturn]] void ObjectModelFatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
