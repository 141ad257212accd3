// Failure reports of the library: once, where the failure happens, with the
// source file, the line and the reporting function's name.
#pragma once

#include <coreutil/errors.h>

#define TB_REPORT(hr, message, function) HRerrEx((hr), (message), __FILE__, __LINE__, (function))
#define TB_KERNEL_REPORT(code, message, function) GMerr((code), (message), __FILE__, __LINE__, (function))
