// The report of an error that ends the run: its text, and the message box that shows it.
#pragma once

#include <string>

#include "rtl/errors.h"

namespace rtl {

// "Exception <class> in module <file> at <offset>.\n<message>[.]", in the system's ANSI code page.
std::string FormatErrorReport(const Exception& error);

// Shows the report in a task-modal error box and gives the exit status for the run: 1.
int ReportUnhandledError(const Exception& error);

}  // namespace rtl
