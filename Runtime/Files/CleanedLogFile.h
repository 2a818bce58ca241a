#pragma once

// The second log file named by the "cleanedLogFile" option: every report in its short form (the message
// and a blank line). Its folder is created when missing. False (with "Unable to open log %s\n" printed)
// when the option has no value or the file cannot be opened; start-up then ends with status 127.
bool OpenCleanedLogFile();
