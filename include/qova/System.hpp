#pragma once

/// @file
/// Every public header of the system library, and the version header.

/// @defgroup system System
/// The system library (QOVA::system, qova-system): durations, the clock and sleeping, the
/// error stream, mutexes and per-thread slots, UTF-32 strings, and the library's version.
/// Include <qova/System.hpp> for all of it.

#include <qova/Config.hpp>
#include <qova/system/Clock.hpp>
#include <qova/system/Err.hpp>
#include <qova/system/Lock.hpp>
#include <qova/system/Mutex.hpp>
#include <qova/system/NonCopyable.hpp>
#include <qova/system/Sleep.hpp>
#include <qova/system/ThreadLocal.hpp>
#include <qova/system/Time.hpp>
#include <qova/system/UnicodeString.hpp>
#include <qova/system/Vector2.hpp>
#include <qova/system/Version.hpp>
