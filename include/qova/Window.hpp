#pragma once

/// @file
/// Every public header of the window library, with the system library's.

/// @defgroup window Window
/// The window library (QOVA::window, qova-window): adopted native windows with their OpenGL
/// contexts, events, context settings and the shared-context lifetime, joysticks.
/// Include <qova/Window.hpp> for all of it (with the system library).

#include <qova/Config.hpp>
#include <qova/System.hpp>
#include <qova/window/Clipboard.hpp>
#include <qova/window/ContextSettings.hpp>
#include <qova/window/DisplayMode.hpp>
#include <qova/window/Event.hpp>
#include <qova/window/GlResource.hpp>
#include <qova/window/Joystick.hpp>
#include <qova/window/TransientContextLock.hpp>
#include <qova/window/Window.hpp>
#include <qova/window/WindowHandle.hpp>
