#include "Runtime/Graphics/Image/ImageLog.h"

#include "Runtime/Core/Text/FormatString.h"

#include <cstdarg>
#include <mutex>
#include <set>

void LogImageMessage(const char* text, LogMode mode)
{
    LogMessage(text, 0, __FILE__, __LINE__, mode);
}

void LogImageError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const EngineString text = VFormatString(format, args);
    va_end(args);
    LogImageMessage(text.c_str());
}

void LogImageErrorOnce(uint64_t key, const char* format, ...)
{
    // Only refusals reach here, so the lock is off every pixel path.
    static std::mutex mutex;
    static std::set<uint64_t> seen;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!seen.insert(key).second)
            return;
    }
    va_list args;
    va_start(args, format);
    const EngineString text = VFormatString(format, args);
    va_end(args);
    LogImageMessage(text.c_str());
}
