// The report of an error that ends the run: its text, and the message box that shows it.
#pragma once

#include <string>

#include "rtl/errors.h"

namespace rtl {

// "Exception <class> in module <file> at <offset>.\n<message>[.]", in the system's ANSI code page.
std::string FormatErrorReport(const Exception& error);

// The ID of the event that stands in for the report's box where nobody can see it; the notices'
// events take the IDs below it (app/notices.h).
constexpr unsigned long kErrorReportEventId = 100;

// Shows the report in a task-modal error box and gives the exit status for the run: 1.
int ReportUnhandledError(const Exception& error);

}  // namespace rtl
